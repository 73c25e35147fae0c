#pragma once
// Guards around libical's recurrence expansion. libical searches for a rule's next instance
// without any bound short of the year 2582: a rule whose filters leave no day at all
// (BYMONTH=2;BYMONTHDAY=30, a BYSETPOS past the end of its set) costs it from a tenth of a
// second to several seconds per event, and a rule finer than daily with filters can make it spin
// for hours. So every rule is checked here, cheaply and without libical's iterator, before
// libical sees it; and what a file may spend on expansion is counted for the whole file.
#include <QDate>
#include <QString>
#include <libical/ical.h>

namespace velk {

// What one rule may spend on its own expansion, in steps of libical's iterator: a rule that
// needs more to reach the span (FREQ=SECONDLY since 1990 and the like) is not expanded, and its
// event shows the rest of its instances.
constexpr qint64 kMaxStepsPerRule = 50000;
// What the rules of one file whose instances are found by walking (a COUNT whose place is not
// worked out, a rule without COUNT of no plain shape) may spend together: each has an equal share
// of it, no more than a rule may spend and no less than a short walk needs (a file of tens of
// thousands of them costs a few times as much). The share is the file's alone, so no walk is cut
// short by the walks before it.
constexpr qint64 kWalkSteps = 200000;
constexpr qint64 kLeastWalkShare = 20;

// What one file may spend on reading its repeat rules (iterators made, instances kept, rule
// checks), shared by all of its events or time zones; and what one rule may spend on its own.
// Each piece of work is charged what it costs, counted in steps of libical's iterator (a few
// microseconds each): a file of thousands of cheap rules fits, one of a hundred thousand
// instances a day stops.
struct RecurrenceBudget {
    RecurrenceBudget() = default;
    explicit RecurrenceBudget(qint64 steps) : remaining(steps) {}

    qint64 remaining = 200000;
    // What each rule of the file expanded by walking may spend on it (see kWalkSteps).
    qint64 walkShare = kMaxStepsPerRule;

    bool spend(qint64 steps)
    {
        if (remaining < steps) {
            spent_ += remaining;
            remaining = 0;
            return false;
        }
        remaining -= steps;
        spent_ += steps;
        return true;
    }
    qint64 spent() const { return spent_; }

private:
    qint64 spent_ = 0;
};

// What making libical's iterator for a rule costs, about as much as five of its steps: the least
// any repeating event costs to expand.
constexpr qint64 kIteratorSteps = 5;

// Looking at a day's fields takes some 15 ns, a step of libical's iterator some 3 µs: the days
// (and periods) a check or an expansion looks at are charged a step for this many.
constexpr qint64 kVisitsPerStep = 200;

// A rule read from its text, owning what libical allocates for it (the RSCALE name).
class RecurrenceRule {
public:
    explicit RecurrenceRule(const QByteArray& text);
    ~RecurrenceRule();
    RecurrenceRule(const RecurrenceRule&) = delete;
    RecurrenceRule& operator=(const RecurrenceRule&) = delete;

    const icalrecurrencetype& rule() const { return rule_; }
    bool readable() const { return rule_.freq != ICAL_NO_RECURRENCE; }

private:
    icalrecurrencetype rule_;
};

struct RuleCheck {
    QString problem;         // empty when libical may expand the rule
    int perYear = 0;         // about how many instances the rule gives a year
    bool overBudget = false; // not checked: its file had spent its budget
    qint64 steps = 1;        // what the check cost, in iterator steps
    // Whether its instances are found by walking its periods (see expandedByWalking), as the
    // file was read.
    bool walked = false;
};

// Whether a readable rule starting on `start` may be handed to libical's iterator: it gives an
// instance within 28 of its periods (the calendar's weekday and leap-year cycle), and when it
// repeats more often than daily it has no filters (each libical step is then one instance).
// A rule whose parts iCalendar forbids together (BYMONTHDAY in a weekly rule) is not expanded
// whichever way it would be, and its problem says which parts.
//
// The plain shapes (filters that count within the month, and daily and weekly rules by weekday)
// are counted by the month or the weekday cycle; the others day by day over the 28 years.
RuleCheck checkRule(const icalrecurrencetype& rule, QDate start);
// The same answer, always worked out a day at a time (what the counts by the month stand in for).
RuleCheck checkRuleDayByDay(const icalrecurrencetype& rule, QDate start);

} // namespace velk
