#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// What every benchmark reports: the program's figure against the least work the job needs (the
// floor), measured in alternating rounds, as the floor's median, the ratio's minimum, median and
// maximum, the goal, and "over target" when the median ratio misses the goal. A round in which
// either side failed counts as no work: it is left out of the figures and fails the comparison.
namespace BenchReport {

// True (after printing usage to standard output) when the arguments ask for help.
bool helpAsked(int argc, char **argv, const char *usage);
// The value of "--name N" or "--name=N" among the arguments, or fallback; at least minimum.
int intOption(int argc, char **argv, const char *name, int fallback, int minimum = 1);

// The exit status of a benchmark that could not run (its fixture could not be made, the program's
// windows did not open): 2, after the reason on standard error. 0 and 1 say whether every goal was met.
constexpr int kCouldNotRun = 2;
[[noreturn]] void couldNotRun(const char *why);

// A round's figure, or nothing when the round failed.
using Figure = std::optional<double>;

class Comparison
{
public:
    // goal: the highest acceptable ratio program/floor (0: none, the ratio is only reported); unit:
    // the unit of both figures.
    Comparison(const QString &name, double goal, const QString &unit = QStringLiteral("ms"));

    void add(Figure program, Figure floor);
    // Runs rounds in turn, the program first in even rounds and the floor first in odd ones, so both
    // sides meet the same load of the machine.
    void alternate(int rounds, const std::function<Figure()> &program, const std::function<Figure()> &floor);

    int rounds() const { return int(m_ratios.size()); }
    int failures() const { return m_failures; }
    double floorMedian() const;
    double programMedian() const;
    double ratioMin() const;
    double ratioMedian() const;
    double ratioMax() const;
    // At least one good round, no failed one, and the median ratio within the goal (when there is one).
    bool met() const;
    // One line: name, floor, program, ratio min/median/max, goal and "over target" when missed.
    void print() const;

private:
    QString m_name;
    double m_goal;
    QString m_unit;
    std::vector<double> m_program, m_floor, m_ratios;
    int m_failures = 0;
};

// The median of some figures (0 for none).
double median(std::vector<double> values);

// One line on standard output: the load average (1, 5 and 15 minutes) and the processors this
// process may run on, e.g. "load average at start: 0.42 0.51 0.60 (cores 4-7 of 16)". A figure
// taken while others held the machine is only worth what that load says.
void printLoad(const char *when);

// Prints the load when made ("start") and when it ends ("end"): one at the top of main.
class LoadWatch
{
public:
    LoadWatch() { printLoad("start"); }
    ~LoadWatch() { printLoad("end"); }
    LoadWatch(const LoadWatch &) = delete;
    LoadWatch &operator=(const LoadWatch &) = delete;
};

} // namespace BenchReport
