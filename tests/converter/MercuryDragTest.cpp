/*
 * Checks dragStep, which turns one drag event into a decision. The event is given by a dragging
 * flag, a direction code, the pointer's y, the current temperature and the entry text. The
 * decision is to ignore it, redraw a direction's scale in one of four ranges, or refuse the entry.
 * A single parameterised table of StepCase rows compares the returned DragStep with the expected
 * one. The C locale fixes '.' as the decimal point.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "converter/MercuryDrag.h"

using converter::Direction;
using converter::DragStep;
using converter::ScaleRange;

namespace {

struct StepCase {
  const char* what;
  bool dragging;
  // Per the rows, 1 selects Fahrenheit to Celsius and 2 Celsius to Fahrenheit. Codes 0 and 3 are
  // ignored.
  int16_t direction;
  // Only y strictly between -1 and 0 acts: -1, 0 and 0.2 are ignored, while -0.999 redraws.
  float y;
  float currentTemp;
  const char* entry;
  DragStep expected;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.what; }

constexpr auto F = Direction::FahrenheitToCelsius;
constexpr auto C = Direction::CelsiusToFahrenheit;
// A default DragStep stands for "do nothing".
constexpr DragStep ignore{};
constexpr DragStep redraw(Direction d, ScaleRange r) { return {DragStep::Kind::Redraw, d, r}; }

class DragSteps : public testing::TestWithParam<StepCase> {};

TEST_P(DragSteps, FollowTheDirectionAndTheCurrentTemperature) {
  const StepCase c = GetParam();
  EXPECT_EQ(converter::dragStep(c.dragging, c.direction, c.y, c.currentTemp, QString::fromLatin1(c.entry),
                                QLocale::c()),
            c.expected);
}

// From Fahrenheit, the range follows the current temperature: 1 is PositiveInteger, 0.999 and 0
// PositiveDecimal, -0.5 NegativeDecimal, and -1 NegativeInteger. An "abc" entry still redraws
// there. From Celsius, an empty or non-numeric entry is refused, but "12-" counts as a number. An
// off-scale y is ignored before the entry is checked.
INSTANTIATE_TEST_SUITE_P(
    Table, DragSteps,
    testing::Values(
        StepCase{"no drag", false, 1, -0.5f, 50.0f, "50", ignore},
        StepCase{"top of the scale", true, 1, -1.0f, 50.0f, "50", ignore},
        StepCase{"bottom of the scale", true, 1, 0.0f, 50.0f, "50", ignore},
        StepCase{"below the bulb", true, 1, 0.2f, 50.0f, "50", ignore},
        StepCase{"no direction", true, 0, -0.5f, 50.0f, "50", ignore},
        StepCase{"unknown direction", true, 3, -0.5f, 50.0f, "50", ignore},
        StepCase{"just inside the top", true, 1, -0.999f, 50.0f, "50",
                 redraw(F, ScaleRange::PositiveInteger)},
        StepCase{"F exactly 1", true, 1, -0.5f, 1.0f, "1", redraw(F, ScaleRange::PositiveInteger)},
        StepCase{"F just below 1", true, 1, -0.5f, 0.999f, "1", redraw(F, ScaleRange::PositiveDecimal)},
        StepCase{"F at start-up", true, 1, -0.25f, 0.0f, "0", redraw(F, ScaleRange::PositiveDecimal)},
        StepCase{"F between -1 and 0", true, 1, -0.5f, -0.5f, "-.5", redraw(F, ScaleRange::NegativeDecimal)},
        StepCase{"F exactly -1", true, 1, -0.5f, -1.0f, "-1", redraw(F, ScaleRange::NegativeInteger)},
        StepCase{"F entry not a number", true, 1, -0.5f, 50.0f, "abc",
                 redraw(F, ScaleRange::PositiveInteger)},
        StepCase{"C entry a number", true, 2, -0.5f, -5.0f, "-5", redraw(C, ScaleRange::NegativeInteger)},
        StepCase{"C trailing minus is a number", true, 2, -0.5f, 12.0f, "12-",
                 redraw(C, ScaleRange::PositiveInteger)},
        StepCase{"C entry not a number", true, 2, -0.5f, 50.0f, "abc",
                 DragStep{DragStep::Kind::RefuseEntry, C}},
        StepCase{"C empty entry", true, 2, -0.5f, 50.0f, "", DragStep{DragStep::Kind::RefuseEntry, C}},
        StepCase{"C off the scale is no refusal", true, 2, -1.5f, 50.0f, "abc", ignore}));

}  // namespace
