// The car entry form: validation order, the year rule, a form that stays put, the done key, and the VIN
// read from the simulated car over loopback.
#include <QScrollBar>
#include <QTest>

#include "app/SettingsManager.h"
#include "scantool/ScanTool.h"
#include "screens/carentry/AddCarViewController.h"
#include "screens/carlist/RootViewController.h"
#include "screens/forms/NumberPadDoneKey.h"
#include "screens/kit/ImageButton.h"
#include "screens/kit/Label.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/TableCell.h"
#include "screens/kit/TableView.h"
#include "screens/kit/TextField.h"
#include "screens/widgets/ShortTextEntryCell.h"
#include "tests/formscreens/ScreenTest.h"
#include "tests/support/Elm327Simulator.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/ui/UiTestSupport.h"

namespace {

// Exercises the form that adds a car, from its field checks to reading the VIN through a simulated
// adapter. The fixture pushes a new form with a delegate, fills it and saves; a car that passes
// the checks lands in the recorder's list, while a refused one leaves the list empty and an alert
// up. An accepted save closes the form, so tests that save repeatedly must open a new one, and
// they must empty the recorder, which lives as long as the test.
class RecordingDelegate : public AddCarViewControllerDelegate {
 public:
  void didAddCar(const CarObjectPtr& car) override { cars.push_back(car); }
  std::vector<CarObjectPtr> cars;
};

}  // namespace

class CarEntry : public ScreenTest {
 protected:
  // Sets the receiver before the form is shown. Null is allowed and stands for a form without a
  // delegate.
  AddCarViewController* open(AddCarViewControllerDelegate* receiver) {
    auto* entry = new AddCarViewController;
    entry->setDelegate(receiver);
    navigation().pushScreen(entry, false);
    uitest::pumpEvents(10);
    return entry;
  }
  // Writes all four fields on each call, so a make or model left out is emptied and not kept. The
  // VIN is not touched.
  void fill(AddCarViewController* entry, const QString& name, const QString& year, const QString& make = {},
            const QString& model = {}) {
    entry->carNameCell()->textField()->setText(name);
    entry->carYearCell()->textField()->setText(year);
    entry->carMakeCell()->textField()->setText(make);
    entry->carModelCell()->textField()->setText(model);
  }
  RecordingDelegate delegate;
};

TEST_F(CarEntry, ANicknameAloneMakesACarAndClosesTheForm) {
  auto* entry = open(&delegate);
  EXPECT_EQ(entry->title(), "Add Car");
  EXPECT_EQ(rows(entry->tableView(), 0), 4);
  EXPECT_EQ(entry->carYearCell()->textField()->placeholderText(), "1996 or higher");
  type(entry->carNameCell()->textField(), "Runabout");
  ASSERT_TRUE(uitest::clickBarButton(&window(), "Save"));
  ASSERT_EQ(delegate.cars.size(), 1u);
  const auto& car = delegate.cars[0];
  EXPECT_EQ(car->name(), "Runabout");
  // These are optionals, so the test is for unset values; an empty string stored for a blank field
  // would fail it.
  EXPECT_FALSE(car->year() || car->make() || car->model());
  EXPECT_TRUE(car->carID().has_value());
  EXPECT_TRUE(uitest::waitUntil([&] { return topScreen() == &root(); }));
}

TEST_F(CarEntry, TheYearIsReadAsItsLeadingIntegerFrom1996On) {
  // The edge is between 1995 and 1996. "2010 model" counts as 2010 and " 2001" as 2001, while
  // "abc" has no number to read and "-2000" is below the limit. The long run of nines fits no
  // built-in integer and must still count as late enough, not wrap round to a small or negative
  // year.
  const std::tuple<const char*, bool> cases[] = {
      {"1996", true}, {"1995", false}, {"2010 model", true}, {" 2001", true}, {"abc", false}, {"-2000", false},
      {"99999999999999999999999", true},
  };
  auto* entry = open(&delegate);
  for (const auto& [year, accepted] : cases) {
    SCOPED_TRACE(year);
    delegate.cars.clear();
    fill(entry, "Car", year);
    entry->saveCar();
    uitest::pumpEvents();
    if (accepted) {
      ASSERT_EQ(delegate.cars.size(), 1u);
      EXPECT_EQ(delegate.cars[0]->year(), std::string(year)) << "stored as typed";
      // The accepted form has closed, so the next case needs a new one. After a refusal the same
      // form stays open and is used again.
      entry = open(&delegate);
    } else {
      EXPECT_TRUE(delegate.cars.empty());
      EXPECT_EQ(alertTitle(), "Validation Error");
      EXPECT_EQ(alertMessage(), "Car year must be after 1996");
      EXPECT_EQ(entry->carYearCell()->textField()->text(), year) << "the form keeps what was typed";
      // Takes the alert away, so that the next refused case is judged by its own alert and not by
      // this one.
      pressAlert("Dismiss");
    }
  }
}

TEST_F(CarEntry, AYearTypedAndEmptiedAgainIsLeftUnset) {
  auto* entry = open(&delegate);
  type(entry->carNameCell()->textField(), "Car");
  // 1980 would be refused, so the save goes through only if the form goes by what the field holds
  // at that moment.
  type(entry->carYearCell()->textField(), "1980");
  entry->carYearCell()->textField()->clear();
  entry->saveCar();
  ASSERT_EQ(delegate.cars.size(), 1u);
  EXPECT_FALSE(delegate.cars[0]->year().has_value());
}

TEST_F(CarEntry, AMissingNameIsReportedBeforeABadYear) {
  auto* entry = open(&delegate);
  // Both rules are broken at once, so the single message shows which one is checked first.
  fill(entry, "", "1980", "Make");
  entry->saveCar();
  EXPECT_EQ(alertMessage(), "Car must have a name");
  EXPECT_TRUE(delegate.cars.empty());
  EXPECT_EQ(topScreen(), entry);
}

TEST_F(CarEntry, WithoutADelegateTheCarIsDroppedAndTheFormStays) {
  auto* entry = open(nullptr);
  fill(entry, "Car", "2000");
  entry->saveCar();
  uitest::pumpEvents();
  EXPECT_EQ(topScreen(), entry);
}

// A machine with a keyboard has no on-screen one to make room for: what is typed stays
// where it was tapped, in view under the bar.
TEST_F(CarEntry, TheFormStaysPutWhileItsFieldsAreEdited) {
  auto* entry = open(&delegate);
  // Geometry and scroll position are both kept, because a form could make room either by moving
  // the table or by scrolling inside it.
  const QRect resting = entry->tableView()->geometry();
  const int restingScroll = entry->tableView()->verticalScrollBar()->value();
  for (auto* cell : {entry->carNameCell(), entry->carYearCell(), entry->carMakeCell(), entry->carModelCell(),
                     entry->carVinCell()}) {
    TextField* field = cell->textField();
    SCOPED_TRACE(field->accessibleName().toStdString());
    type(field, "2001");
    EXPECT_EQ(entry->tableView()->geometry(), resting);
    EXPECT_EQ(entry->tableView()->verticalScrollBar()->value(), restingScroll);
    const QRect shown(field->mapTo(entry, QPoint(0, 0)), field->size());
    EXPECT_TRUE(entry->rect().contains(shown)) << "what is typed is out of view";
  }
}

TEST_F(CarEntry, TheDoneKeyShowsOnlyWhileTheYearIsEdited) {
  auto* entry = open(&delegate);
  EXPECT_EQ(entry->doneKey()->button(), nullptr);
  entry->carYearCell()->textField()->setFocus();
  uitest::pumpEvents();
  ASSERT_NE(entry->doneKey()->button(), nullptr);
  EXPECT_GE(entry->doneKey()->button()->height(), 33);
  EXPECT_EQ(controlsUnder(entry->doneKey()->button()), QStringList()) << "the key covers another control";
  EXPECT_FALSE(entry->carYearCell()->textField()->geometry().intersects(entry->doneKey()->button()->geometry()));
  // Measured while the key is shown, to prove further down that the field had given up width for
  // it.
  const int shortened = entry->carYearCell()->textField()->width();
  entry->doneKey()->button()->click();
  uitest::pumpEvents();
  EXPECT_FALSE(entry->carYearCell()->textField()->hasFocus());
  EXPECT_EQ(entry->doneKey()->button(), nullptr);
  EXPECT_GT(entry->carYearCell()->textField()->width(), shortened) << "the field takes its width back";
  // Focus in another field must not bring the key back: it belongs to the year only.
  entry->carMakeCell()->textField()->setFocus();
  uitest::pumpEvents();
  EXPECT_EQ(entry->doneKey()->button(), nullptr);

  entry->carYearCell()->textField()->setFocus();  // Return ends the editing as well
  uitest::pumpEvents();
  QTest::keyClick(entry->carYearCell()->textField(), Qt::Key_Return);
  uitest::pumpEvents();
  EXPECT_FALSE(entry->carYearCell()->textField()->hasFocus());
  EXPECT_EQ(entry->doneKey()->button(), nullptr);
}

TEST_F(CarEntry, ReadFromCarFillsTheVinAndWhatItSaysReliably) {
  struct Case {
    const char* profile;  // none: no adapter listens
    // The expected field texts after the read; empty means that the form must leave the field
    // blank.
    const char* vin, *year, *make;
    const char* status;
  };
  // In a VIN the ninth character is the check digit: the weighted sum of the others modulo 11. The
  // first VIN sums to 207, which leaves 9 and matches; its tenth character, D, gives 2013. The
  // second sums to 204, which leaves 6 where the VIN has 2. The last status stops before the port,
  // which changes from run to run.
  const Case cases[] = {
      {"can11-500k", "1FADP3F29DL000001", "2013", "Ford", "Read from the car."},
      // A wrong check digit: the VIN as the car gave it, the year and make left to the user.
      {"iso9141-kline", "1N4AL11D25C000003", "", "", "Read; its check digit is wrong, so check it against the car."},
      {nullptr, "", "", "", "No adapter at 127.0.0.1:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile ? c.profile : "no adapter");
    // Lives until the end of the pass, so the adapter is still there while the form reads from it.
    std::unique_ptr<Elm327Simulator> simulator;
    if (c.profile) simulator = std::make_unique<Elm327Simulator>(std::vector<std::string>{"--profile", Elm327Simulator::profile(c.profile).string()});
    SettingsManager::defaultManager().setScanToolIPAddress("127.0.0.1");
    SettingsManager::defaultManager().setScanToolPortNumber(simulator ? simulator->port() : HttpsTestServer::closedPort());
    delegate.cars.clear();
    auto* entry = open(&delegate);
    // Must be in place before the row is clicked. The one-second reply limit keeps a silent
    // adapter well inside the 20-second wait below.
    entry->setScanToolMaker([] {
      auto tool = ScanTool::scanToolForDeviceType(kScanToolDeviceTypeELM327);
      ScanToolPacing pacing;
      pacing.initPollInterval = std::chrono::milliseconds(50);
      pacing.replyTimeLimit = std::chrono::milliseconds(1000);
      tool->setPacing(pacing);
      return tool;
    });
    // Starts with a blank year and make, so anything found there afterwards came from the read.
    fill(entry, "Car", "");
    ASSERT_TRUE(uitest::clickRow(entry->tableView(), {AddCarViewController::VinSection, AddCarViewController::ReadFromCarRow}));
    Label* status = entry->readFromCarCell()->detailTextLabel();
    // The status line tells that the read is over; the fields are compared only after that.
    ASSERT_TRUE(uitest::waitUntil([&] { return status->text().startsWith(c.status); }, 20000)) << status->text().toStdString();
    EXPECT_EQ(entry->carVinCell()->textField()->text(), c.vin);
    EXPECT_EQ(entry->carYearCell()->textField()->text(), c.year);
    EXPECT_EQ(entry->carMakeCell()->textField()->text(), c.make);

    // A wrong check digit does not stop the save: the VIN is stored as the car gave it.
    entry->saveCar();
    ASSERT_EQ(delegate.cars.size(), 1u);
    EXPECT_EQ(delegate.cars[0]->VIN().value_or(""), c.vin) << "saved with the car";
    ASSERT_TRUE(uitest::waitUntil([&] { return topScreen() == &root(); }));
  }
}
