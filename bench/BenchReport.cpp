/*
 * Turns pairs of figures into ratios and prints the verdict on standard output. A comparison is
 * filled first, by add or through alternate, and then asked: a good round puts one entry in each
 * of three lists, a bad one only raises the failure count. The medians, met and print are worked
 * out from those lists at each call, so they may be asked between rounds too. The option readers
 * and the load line stand apart and share no state with it.
 */
#include "BenchReport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sched.h>
#include <unistd.h>

namespace BenchReport {

bool helpAsked(int argc, char **argv, const char *usage)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            if (usage[0] && usage[std::strlen(usage) - 1] != '\n')
                std::fputc('\n', stdout);
            return true;
        }
    }
    return false;
}

// The name is matched with its dashes, and the first match wins. A value that is no number reads
// as 0 and is raised to minimum; fallback is returned as given, not raised. A name that comes last
// without a value is passed over.
int intOption(int argc, char **argv, const char *name, int fallback, int minimum)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        const char *value = nullptr;
        if (std::strcmp(argv[i], name) == 0 && i + 1 < argc)
            value = argv[i + 1];
        else if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            value = argv[i] + length + 1;
        if (value)
            return std::max(minimum, std::atoi(value));
    }
    return fallback;
}

void couldNotRun(const char *why)
{
    // Flushed first so that earlier output comes before the reason when both streams go to one
    // place. The exit skips the destructors of main's locals, so a LoadWatch there prints no "end"
    // line.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", why);
    std::exit(kCouldNotRun);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // Sorts its own copy, so the caller's figures keep their round order. Of 4, 1, 3 the result is
    // 3; of 4, 1, 3, 2 it is 2.5, the mean of the middle two.
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Comparison::Comparison(const QString &name, double goal, const QString &unit)
    : m_name(name), m_goal(goal), m_unit(unit)
{}

void Comparison::add(Figure program, Figure floor)
{
    // A floor of 0 or less can't be divided by, so it counts as a failed round as well.
    if (!program || !floor || *floor <= 0) {
        ++m_failures;
        return;
    }
    m_program.push_back(*program);
    m_floor.push_back(*floor);
    m_ratios.push_back(*program / *floor);
}

void Comparison::alternate(int rounds, const std::function<Figure()> &program,
                           const std::function<Figure()> &floor)
{
    for (int round = 0; round < rounds; ++round) {
        Figure p, f;
        if (round % 2 == 0) {
            p = program();
            f = floor();
        } else {
            f = floor();
            p = program();
        }
        add(p, f);
    }
}

double Comparison::floorMedian() const
{
    return median(m_floor);
}

double Comparison::programMedian() const
{
    return median(m_program);
}

double Comparison::ratioMin() const
{
    return m_ratios.empty() ? 0 : *std::min_element(m_ratios.begin(), m_ratios.end());
}

double Comparison::ratioMedian() const
{
    // The median of the rounds' own ratios, not the ratio of the medians. Programs 2, 9, 4 over
    // floors 1, 3, 4 give ratios 2, 3, 1 and so 2, while the medians 4 and 3 would give 1.33.
    return median(m_ratios);
}

double Comparison::ratioMax() const
{
    return m_ratios.empty() ? 0 : *std::max_element(m_ratios.begin(), m_ratios.end());
}

bool Comparison::met() const
{
    return !m_ratios.empty() && m_failures == 0 && (m_goal <= 0 || ratioMedian() <= m_goal);
}

void Comparison::print() const
{
    const QByteArray name = m_name.toUtf8();
    const QByteArray unit = m_unit.toUtf8();
    if (m_ratios.empty()) {
        std::printf("%s: no round succeeded (%d failed)  FAILED\n", name.constData(), m_failures);
        std::fflush(stdout);
        return;
    }
    std::printf(
        "%s: floor %.2f %s, program %.2f %s (medians); ratio min %.2f / median %.2f / max %.2f over %d "
        "rounds; ",
        name.constData(), floorMedian(), unit.constData(), programMedian(), unit.constData(), ratioMin(),
        ratioMedian(), ratioMax(), rounds());
    if (m_goal > 0)
        std::printf("goal <= %.2f", m_goal);
    else
        std::printf("no goal (reported)");
    if (m_failures)
        std::printf("; %d failed rounds not counted  FAILED", m_failures);
    else if (!met())
        std::printf("  over target");
    std::printf("\n");
    std::fflush(stdout);
}

namespace {

// "0-3,8" for the processors in the set.
std::string cpuList(const cpu_set_t &set)
{
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set))
            continue;
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set))
            ++last;
        if (!list.empty())
            list += ',';
        list += std::to_string(cpu);
        if (last > cpu)
            list += '-' + std::to_string(last);
        // The loop's own step then moves past the end of the run: after 0-3 it goes on at 4.
        cpu = last;
    }
    return list;
}

} // namespace

void printLoad(const char *when)
{
    double load[3] = {-1, -1, -1};
    if (std::FILE *file = std::fopen("/proc/loadavg", "r")) {
        // A partly read line is dropped whole; the negative first figure marks the load as unknown
        // below.
        if (std::fscanf(file, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = load[1] = load[2] = -1;
        std::fclose(file);
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    const std::string cores = sched_getaffinity(0, sizeof set, &set) == 0 ? cpuList(set) : std::string("?");
    if (load[0] < 0)
        std::printf("load average at %s: unknown (cores %s of %ld)\n", when, cores.c_str(),
                    sysconf(_SC_NPROCESSORS_ONLN));
    else
        std::printf("load average at %s: %.2f %.2f %.2f (cores %s of %ld)\n", when, load[0], load[1], load[2],
                    cores.c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    std::fflush(stdout);
}

} // namespace BenchReport
