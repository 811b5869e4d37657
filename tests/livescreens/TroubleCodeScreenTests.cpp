// The trouble code screen: sections from the database, the two lists, and clearing against
// the adapter simulator.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "app/SettingsManager.h"
#include "platform/Notifications.h"
#include "screens/kit/AlertView.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/Screen.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableView.h"
#include "screens/troublecodes/FreezeFrameViewController.h"
#include "screens/troublecodes/TroubleCodeCell.h"
#include "screens/troublecodes/TroubleCodeViewController.h"
#include "screens/widgets/MyCarsSectionHeaderView.h"
#include "screens/kit/ImageButton.h"
#include "screens/kit/SegmentedControl.h"
#include "sensors/TroubleCodeDatabase.h"
#include "storage/CarObject.h"
#include "tests/livescreens/LiveScreenHarness.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {

using CodeList = TroubleCodeViewController::CodeList;

// A database in the documents folder (the screen never replaces one that is there): P0301
// has three rows, P0420 one.
void writeTestDatabase(const std::filesystem::path& documents) {
  std::filesystem::create_directories(documents);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((documents / TroubleCodeDatabase::kTroubleCodeDatabaseFilename).c_str(), &db), SQLITE_OK);
  const char* sql =
      "CREATE TABLE dtc_diagnostictroublecode (id INTEGER, code TEXT, kind TEXT, manufacturer TEXT, summary TEXT);"
      "INSERT INTO dtc_diagnostictroublecode VALUES (1, 'P0301', 'P', 'Generic', 'Cylinder 1 misfire detected');"
      "INSERT INTO dtc_diagnostictroublecode VALUES (2, 'P0301', 'P', 'Maker A', 'Cylinder 1 misfire, ignition coil');"
      "INSERT INTO dtc_diagnostictroublecode VALUES (3, 'P0301', 'P', 'Maker B', 'Cylinder 1 misfire, injector');"
      "INSERT INTO dtc_diagnostictroublecode VALUES (4, 'P0420', 'P', 'Generic', 'Catalyst efficiency below threshold');";
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

QString sectionTitle(TableView* table, int section) {
  auto* header = qobject_cast<MyCarsSectionHeaderView*>(table->headerViewForSection(section));
  return header ? header->sectionTitleLabel()->text() : QString();
}

QString manufacturerAt(TableView* table, IndexPath path) {
  auto* cell = qobject_cast<TroubleCodeCell*>(table->cellForRow(path));
  return cell ? cell->manufacturerLabel()->text() : QString();
}

// A trouble code screen over a placeholder dashboard, with a tool that is not scanning:
// what it asks for stays queued.
struct TroubleCodeScreen {
  explicit TroubleCodeScreen(std::optional<CodeList> stored, std::optional<CodeList> pending) {
    writeTestDatabase(home.documents());
    tool = ScanTool::scanToolForDeviceType(kScanToolDeviceTypeELM327);
    root = new Screen;
    window = std::make_unique<AppWindow>(root);
    window->show();
    screen = new TroubleCodeViewController;
    screen->setScanTool(tool);
    screen->setTroubleCodeList(std::move(stored));
    screen->setPendingTroubleCodeList(std::move(pending));
    window->navigationController()->pushScreen(screen, false);
    uitest::pumpEvents(10);
  }
  TableView* table() const { return screen->tableView(); }

  TemporaryHome home;
  std::shared_ptr<ScanTool> tool;
  Screen* root;
  std::unique_ptr<AppWindow> window;
  QPointer<TroubleCodeViewController> screen;
};

}  // namespace

TEST(TroubleCodeScreenTest, NoStoredCodesStartsOnPending) {
  TroubleCodeScreen shown(CodeList{}, CodeList{"P0301", "P0420"});
  EXPECT_EQ(shown.screen->title(), "Trouble Codes");
  EXPECT_EQ(shown.screen->segmentControl()->selectedSegment(), 1);
  ASSERT_EQ(shown.table()->numberOfSections(), 2);
  EXPECT_EQ(sectionTitle(shown.table(), 0), "P0301");
  EXPECT_EQ(sectionTitle(shown.table(), 1), "P0420");
  EXPECT_FALSE(shown.screen->noCodesLabel()->isVisible());
  EXPECT_TRUE(shown.screen->clearButton()->isVisible());

  // "Current" has nothing: the label shows and the clear button hides.
  shown.screen->segmentControl()->setSelectedSegment(0);
  uitest::pumpEvents(10);
  EXPECT_EQ(shown.table()->numberOfSections(), 0);
  EXPECT_TRUE(shown.screen->noCodesLabel()->isVisible());
  EXPECT_EQ(shown.screen->noCodesLabel()->text(), "No Codes Found");
  EXPECT_FALSE(shown.screen->clearButton()->isVisible());
}

TEST(TroubleCodeScreenTest, EveryDatabaseRowIsARowAndUnknownCodesGetOne) {
  TroubleCodeScreen shown(CodeList{"P0301", "P1234"}, std::nullopt);
  ASSERT_EQ(shown.table()->numberOfSections(), 2);
  ASSERT_EQ(shown.table()->numberOfRows(0), 3);
  EXPECT_EQ(manufacturerAt(shown.table(), {0, 0}), "Generic");
  EXPECT_EQ(manufacturerAt(shown.table(), {0, 2}), "Maker B");
  ASSERT_EQ(shown.table()->numberOfRows(1), 1);
  EXPECT_EQ(manufacturerAt(shown.table(), {1, 0}), "Unknown");
  auto* unknown = qobject_cast<TroubleCodeCell*>(shown.table()->cellForRow({1, 0}));
  EXPECT_EQ(unknown->codeSummaryLabel()->text(), "No description available, code not in database.");
  EXPECT_EQ(shown.table()->rectForRow({0, 0}).height(), 75);
}

TEST(TroubleCodeScreenTest, ACodeTwiceGivesTwoSections) {
  TroubleCodeScreen shown(CodeList{"P0301", "P0301"}, std::nullopt);
  ASSERT_EQ(shown.table()->numberOfSections(), 2);
  EXPECT_EQ(sectionTitle(shown.table(), 0), "P0301");
  EXPECT_EQ(sectionTitle(shown.table(), 1), "P0301");
  EXPECT_EQ(shown.table()->numberOfRows(1), 3);
}

TEST(TroubleCodeScreenTest, PendingReplyWhileCurrentIsShownChangesOnlyThePendingList) {
  TroubleCodeScreen shown(CodeList{"P0420"}, std::nullopt);
  ASSERT_EQ(shown.screen->segmentControl()->selectedSegment(), 0);
  auto pending = std::make_shared<ScanToolResponse>();
  pending->setMode(0x47);
  pending->setData(Bytes{0x03, 0x01});
  shown.screen->scanToolDidReceiveResponse(*shown.tool, ScanToolResponseList{pending});
  EXPECT_EQ(shown.table()->numberOfSections(), 1);
  EXPECT_EQ(sectionTitle(shown.table(), 0), "P0420");
  shown.screen->segmentControl()->setSelectedSegment(1);
  EXPECT_EQ(sectionTitle(shown.table(), 0), "P0301");
}

TEST(TroubleCodeScreenTest, MissingDatabaseGivesTheUnknownRow) {
  TemporaryHome home;
  std::filesystem::create_directories(home.documents());
  std::ofstream(home.documents() / TroubleCodeDatabase::kTroubleCodeDatabaseFilename) << "not a database";
  TroubleCodeViewController screen;
  screen.loadViewIfNeeded();
  auto entries = screen.entriesForTroubleCode("P0301");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].manufacturer, "Unknown");
}

TEST(TroubleCodeScreenTest, RequestCycleRunsOnlyWhileShown) {
  TroubleCodeScreen shown(CodeList{"P0420"}, std::nullopt);
  EXPECT_TRUE(shown.screen->requestCycleRunning());
  shown.window->navigationController()->popScreen(false);
  uitest::pumpEvents(10);
  EXPECT_FALSE(shown.screen && shown.screen->requestCycleRunning());
}

// With the simulator: the dashboard opens the screen with its running scan.
struct ClearingHarness {
  explicit ClearingHarness(std::vector<std::string> simulatorArguments = {}) : harness(std::move(simulatorArguments)) {
    EXPECT_TRUE(harness.showDashboard(CarObject::newCar()));
    DashboardHeaderView* header = harness.dashboard()->headerView();
    EXPECT_TRUE(uitest::waitUntil(
        [&] { return header->checkEngineActive() && harness.dashboard()->checkEngineLamp().currentTroubleCodes(); },
        10000));
    observer = NotificationCenter::defaultCenter().addObserver(kTroubleCodesClearedNotification,
                                                               [this](const Notification&) { ++clearedPosts; });
    header->checkEngineButton()->click();
    uitest::pumpEvents(20);
    screen = qobject_cast<TroubleCodeViewController*>(harness.navigation()->topScreen());
  }
  ~ClearingHarness() { NotificationCenter::defaultCenter().removeObserver(observer); }
  std::size_t clearRequests() const {
    auto lines = harness.commandsReceived();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "04"));
  }

  LiveScreenHarness harness;
  QPointer<TroubleCodeViewController> screen;
  int observer = 0;
  int clearedPosts = 0;
};

TEST(TroubleCodeScreenTest, CancelSendsNothing) {
  ClearingHarness clearing;
  ASSERT_NE(clearing.screen, nullptr);
  clearing.screen->clearButton()->click();
  AlertView* sheet = uitest::frontmostAlert(clearing.harness.window());
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isActionSheet());
  EXPECT_EQ(sheet->buttonTitles(), (QStringList{"Clear Light", "Cancel"}));
  EXPECT_TRUE(sheet->title().contains("trained mechanics.  Are you sure"));
  ASSERT_TRUE(uitest::pressAlertButton(clearing.harness.window(), "Cancel"));
  uitest::pumpEvents(1500);  // more than one request cycle
  EXPECT_EQ(clearing.clearRequests(), 0u);
  EXPECT_EQ(clearing.harness.navigation()->topScreen(), clearing.screen.data());
}

TEST(TroubleCodeScreenTest, ConfirmedClearShowsSuccessPostsOnceAndPops) {
  ClearingHarness clearing;
  ASSERT_NE(clearing.screen, nullptr);
  // The car's three stored codes, read again by the screen's own request cycle.
  ASSERT_TRUE(uitest::waitUntil([&] { return clearing.screen->tableView()->numberOfSections() == 3; }))
      << ::testing::PrintToString(clearing.screen->troubleCodeList().value_or(CodeList{}));
  clearing.screen->clearButton()->click();
  ASSERT_TRUE(uitest::pressAlertButton(clearing.harness.window(), "Clear Light"));
  ASSERT_TRUE(uitest::waitUntil([&] { return clearing.harness.navigation()->topScreen() == clearing.harness.dashboard(); },
                                10000));
  AlertView* alert = uitest::frontmostAlert(clearing.harness.window());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Success");
  EXPECT_EQ(alert->message(), "Trouble Codes cleared successfully!");
  EXPECT_EQ(alert->buttonTitles(), QStringList{"Dismiss"});
  uitest::pumpEvents(200);
  EXPECT_EQ(clearing.clearedPosts, 1);
  EXPECT_EQ(clearing.clearRequests(), 1u);
  EXPECT_FALSE(clearing.harness.dashboard()->headerView()->checkEngineActive());
}

static QStringList troubleCodeSectionTitles(TableView* table) {
  QStringList titles;
  for (int section = 0; section < table->numberOfSections(); ++section) titles << sectionTitle(table, section);
  return titles;
}

// Every unit's codes, each once, in the order received: two units on CAN, and a K-line
// unit whose four codes come in two lines (the second padded).
TEST(TroubleCodeScreenTest, TheCodesOfEveryUnitAndLineAreListedAndCounted) {
  const std::pair<const char*, QStringList> cases[] = {
      {"can11-two-ecus", {"P0301", "P0700", "P0715"}},
      {"iso9141-kline", {"P0133", "P0300", "P0420", "P0171"}},
  };
  for (const auto& [profile, codes] : cases) {
    SCOPED_TRACE(profile);
    ClearingHarness clearing({"--profile", profile});
    ASSERT_NE(clearing.screen, nullptr);
    EXPECT_EQ(clearing.harness.dashboard()->troubleCodeCount(), static_cast<unsigned>(codes.size()));
    ASSERT_TRUE(uitest::waitUntil([&] { return troubleCodeSectionTitles(clearing.screen->tableView()) == codes; }))
        << troubleCodeSectionTitles(clearing.screen->tableView()).join(' ').toStdString();
    // The screen's own request cycle reads them again: still every code once.
    uitest::pumpEvents(1200);
    EXPECT_EQ(troubleCodeSectionTitles(clearing.screen->tableView()), codes);
  }
}

// A refusal by the car, or by one unit of two: the alert says what happened and what to
// do; nothing is reported as cleared and the lamp stays lit.
TEST(TroubleCodeScreenTest, ARefusedClearIsShownAndLeavesTheLamp) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"one unit", {"--answer", "04=7F 04 22"}},
      {"one unit of two", {"--profile", "can11-two-ecus", "--answer", "04=44|7F 04 22"}},
  };
  for (const auto& [what, arguments] : cases) {
    SCOPED_TRACE(what);
    ClearingHarness clearing(arguments);
    ASSERT_NE(clearing.screen, nullptr);
    clearing.screen->clearButton()->click();
    ASSERT_TRUE(uitest::pressAlertButton(clearing.harness.window(), "Clear Light"));
    ASSERT_TRUE(uitest::waitUntil([&] { return uitest::frontmostAlert(clearing.harness.window()) != nullptr; }, 10000));
    AlertView* alert = uitest::frontmostAlert(clearing.harness.window());
    EXPECT_EQ(alert->title(), "ERROR");
    EXPECT_EQ(alert->message(),
              "The car refused to clear the codes: conditions not correct. Turn the engine off with the ignition on and "
              "try again.");
    uitest::pumpEvents(200);
    EXPECT_EQ(clearing.clearedPosts, 0);
    EXPECT_EQ(clearing.harness.navigation()->topScreen(), clearing.screen.data());
    EXPECT_TRUE(clearing.harness.dashboard()->headerView()->checkEngineActive());
    EXPECT_GT(clearing.screen->tableView()->numberOfSections(), 0);
  }
}

// The lamp status row counts the codes and opens them, as the header's button does.
TEST(TroubleCodeScreenTest, TheTroubleCodeCountRowOpensTheCodes) {
  LiveScreenHarness harness;
  ASSERT_TRUE(harness.showDashboard(CarObject::newCar()));
  CarDashboardViewController* dashboard = harness.dashboard();
  ASSERT_TRUE(uitest::waitUntil([&] { return dashboard->checkEngineLamp().currentTroubleCodes().has_value(); }, 10000));
  const int row = static_cast<int>(dashboard->rows().find("01-1")->tableViewRow);
  ASSERT_TRUE(uitest::waitUntil(
      [&] { return dashboard->tableView()->cellForRow({0, row})->textLabel()->text() == "3 Trouble Codes Found"; }));
  ASSERT_TRUE(uitest::clickRow(dashboard->tableView(), {0, row}));
  ASSERT_TRUE(uitest::waitUntil([&] { return qobject_cast<TroubleCodeViewController*>(harness.navigation()->topScreen()); }));
  EXPECT_EQ(harness.navigation()->topScreen()->title(), "Trouble Codes");
}

TEST(TroubleCodeScreenTest, NoPermanentCodesSaysSo) {
  TroubleCodeScreen shown(CodeList{}, CodeList{"P0301"});
  EXPECT_EQ(shown.screen->segmentControl()->numberOfSegments(), 3);
  shown.screen->segmentControl()->setSelectedSegment(2);
  uitest::pumpEvents(10);
  EXPECT_EQ(shown.table()->numberOfSections(), 0);
  EXPECT_TRUE(shown.screen->noCodesLabel()->isVisible());
  EXPECT_EQ(shown.screen->noCodesLabel()->text(), "No Permanent Codes");
}

// The simulated car keeps P0420 as a permanent code, and the frame its engine unit stored
// with P0133.
TEST(TroubleCodeScreenTest, PermanentCodesAndTheFreezeFrameOfAStoredCode) {
  ClearingHarness clearing;
  ASSERT_NE(clearing.screen, nullptr);
  TableView* table = clearing.screen->tableView();
  clearing.screen->segmentControl()->setSelectedSegment(2);
  ASSERT_TRUE(uitest::waitUntil([&] { return troubleCodeSectionTitles(table) == QStringList{"P0420"}; }, 10000))
      << troubleCodeSectionTitles(table).join(' ').toStdString();
  EXPECT_EQ(table->numberOfRows(0), 1);
  EXPECT_NE(qobject_cast<TroubleCodeCell*>(table->cellForRow({0, 0})), nullptr) << "explained as the others are";

  clearing.screen->segmentControl()->setSelectedSegment(0);
  ASSERT_TRUE(uitest::waitUntil([&] { return clearing.screen->freezeFrameOf("P0133").has_value(); }, 10000));
  ASSERT_TRUE(uitest::waitUntil([&] { return troubleCodeSectionTitles(table).size() == 3; }));
  const int section = static_cast<int>(troubleCodeSectionTitles(table).indexOf("P0133"));
  const int frameRow = table->numberOfRows(section) - 1;
  ASSERT_EQ(table->cellForRow({section, frameRow})->textLabel()->text(), "Freeze Frame");
  EXPECT_FALSE(clearing.screen->freezeFrameOf("P0420")) << "its unit stored no frame for it";

  SettingsManager::defaultManager().setUseMetric(false);
  ASSERT_TRUE(uitest::clickRow(table, {section, frameRow}));
  QPointer<FreezeFrameViewController> frame;
  ASSERT_TRUE(uitest::waitUntil([&] {
    frame = qobject_cast<FreezeFrameViewController*>(clearing.harness.navigation()->topScreen());
    return frame && frame->finishedReading();
  }, 15000));
  EXPECT_EQ(frame->title(), "P0133");
  auto valueOf = [&](const QString& name) {
    for (const auto& row : frame->rows()) {
      if (row.name == name) return row.value;
    }
    return QString();
  };
  EXPECT_TRUE(valueOf("Engine RPM").endsWith(" RPM")) << valueOf("Engine RPM").toStdString();
  EXPECT_TRUE(valueOf("Vehicle Speed").endsWith(" MPH")) << valueOf("Vehicle Speed").toStdString();
  EXPECT_EQ(frame->tableView()->numberOfRows(0), static_cast<int>(frame->rows().size()));
  EXPECT_FALSE(frame->statusLabel()->isVisible());
}
