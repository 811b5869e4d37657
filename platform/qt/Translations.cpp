#include "platform/qt/Translations.h"

#include <QCoreApplication>
#include <QTranslator>
#include <memory>

#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace {
// One context for every text: the keys are the English texts, wherever shown.
constexpr const char* kContext = "Drivanta";
std::unique_ptr<QTranslator> g_translator;
}  // namespace

bool installTranslations(const std::filesystem::path& file) {
  removeTranslations();
  auto path = file.empty() ? paths::resourceFolder() / "translations" / "drivanta_en.qm" : file;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QString::fromStdString(path.string()))) {
    LOG_ERROR("Cannot load the translation table %s; the English texts are shown", path.c_str());
    return false;
  }
  QCoreApplication::installTranslator(translator.get());
  g_translator = std::move(translator);
  setLocalizationTable([](const std::string& key) {
    return QCoreApplication::translate(kContext, key.c_str()).toStdString();
  });
  return true;
}

void removeTranslations() {
  setLocalizationTable({});
  if (g_translator) QCoreApplication::removeTranslator(g_translator.get());
  g_translator.reset();
}

QString localized(const char* key) { return QString::fromStdString(localizedString(key)); }
QString localized(const QString& key) { return QString::fromStdString(localizedString(key.toStdString())); }
QString localizedCount(const char* key, int count) { return QCoreApplication::translate(kContext, key, nullptr, count); }
