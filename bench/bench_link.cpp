// The link panel's figures, each in its own run of this program:
//   bench_link probe     longest event loop stall during a Link Device click
//                        whose hosts do not answer, and the time to its result
//   bench_link loss      time from the control host falling silent, and from
//                        its closing the connection, to "Link Fail!"
//   bench_link idle S    CPU time over S seconds with both hosts unreachable
//                        after a successful link
#include "BenchHosts.h"
#include "BenchSupport.h"
#include "HangingPort.h"
#include "MainWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

using namespace BenchSupport;
using Clock = BenchHosts::Clock;

namespace {

constexpr int LinkWaitMs = 10000;
// Link loss is shown within 7 s when all is well; wait well past that.
constexpr int LossWaitMs = 20000;
// Heartbeats heard before each measurement.
constexpr int SettleMs = 2500;
constexpr int LossRounds = 3;
// Spreads the moments of falling silent over the window's one-second tick.
constexpr int PhaseStepMs = 333;
constexpr int DefaultIdleSeconds = 60;
// Time for both link threads to notice the loss before CPU is counted.
constexpr int IdleSettleMs = 3000;
// The probe's result should come within two probe time-outs; wait longer.
constexpr int ProbeWaitMs = 10000;
// Stall measurement goes on this long after the probe's result.
constexpr int AfterResultMs = 200;

const QString LinkSuccess = QStringLiteral("Link Success!");
const QString LinkFail = QStringLiteral("Link Fail!");

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

class Panel
{
public:
    Panel()
    {
        window.show();
        button = window.findChild<QPushButton*>(QStringLiteral("pushButtonLinkKELPY"));
        status = window.findChild<QLineEdit*>(QStringLiteral("lineEditLinkKELPY"));
        if (!button || !status) {
            fail(QStringLiteral("the window has no link panel"));
        }
        QObject::connect(status, &QLineEdit::textChanged, [this](const QString& text) {
            if (text == LinkFail) {
                failShown = Clock::now();
                ++failCount;
            }
        });
    }
    void click() { button->click(); }
    QString text() const { return status->text(); }
    bool waitFor(const QString& text, int timeoutMs)
    {
        return waitUntil([&] { return status->text() == text; }, timeoutMs);
    }

    MainWindow window;
    QPushButton* button = nullptr;
    QLineEdit* status = nullptr;
    Clock::time_point failShown;
    int failCount = 0;
};

// Before any window: the settings are read once.
void startHosts(BenchHosts& hosts)
{
    if (!hosts.start()) {
        fail(QStringLiteral("could not listen on loopback"));
    }
    writeSettings(9, hosts.controlPort(), hosts.groundPort());
}

void link(Panel& panel, BenchHosts& hosts)
{
    panel.click();
    if (!panel.waitFor(LinkSuccess, LinkWaitMs) ||
        !waitUntil([&] { return hosts.linkedControlConnections() > 0; }, LinkWaitMs)) {
        fail(QStringLiteral("the window did not link to the bench hosts"));
    }
}

// LossRounds times: the control host loses the link (lose gives the moment),
// each round at another phase of the window's one-second tick; restore lets
// the link come back. Each time to "Link Fail!" is a result named name_N; the
// worst is returned.
double worstLoss(Panel& panel, const char* name, const std::function<Clock::time_point()>& lose,
                 const std::function<void()>& restore, const QString& neverLost,
                 const QString& neverBack)
{
    double worst = 0;
    for (int round = 0; round < LossRounds; ++round) {
        pause(SettleMs + round * PhaseStepMs);
        const int before = panel.failCount;
        const Clock::time_point lost = lose();
        if (!waitUntil([&] { return panel.failCount > before; }, LossWaitMs)) {
            fail(neverLost);
        }
        const double ms = msBetween(lost, panel.failShown);
        result(qPrintable(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(round + 1)), ms);
        worst = std::max(worst, ms);
        restore();
        if (!panel.waitFor(LinkSuccess, LossWaitMs)) {
            fail(neverBack);
        }
    }
    return worst;
}

int probe()
{
    HangingPort hanging;
    if (!hanging.open()) {
        fail(QStringLiteral("could not make a loopback port where connections hang"));
    }
    writeSettings(9, hanging.port(), hanging.port());
    Panel panel;
    StallMeter meter;
    meter.start();
    pause(AfterResultMs);
    const Clock::time_point clicked = Clock::now();
    panel.click();
    if (!panel.waitFor(LinkFail, ProbeWaitMs)) {
        fail(QStringLiteral("the probe gave no result"));
    }
    const Clock::time_point shown = Clock::now();
    pause(AfterResultMs);
    meter.stop();
    result("probe_result_ms", msBetween(clicked, shown));
    result("probe_stall_ms", meter.longestGapMs());
    return 0;
}

int loss()
{
    BenchHosts hosts;
    startHosts(hosts);
    Panel panel;
    link(panel, hosts);

    const double silentWorst = worstLoss(
        panel, "loss_silent_ms", [&] { return hosts.fallSilent(); }, [&] { hosts.speakAgain(); },
        QStringLiteral("a silent control host was never shown as lost"),
        QStringLiteral("the link did not come back after the host spoke again"));
    const double closeWorst = worstLoss(
        panel, "loss_close_ms", [&] { return hosts.closeControl(); }, [] {},
        QStringLiteral("a closed control connection was never shown as lost"),
        QStringLiteral("the link did not come back after the close"));
    result("loss_silent_ms", silentWorst);
    result("loss_close_ms", closeWorst);
    return 0;
}

int idle(int seconds)
{
    BenchHosts hosts;
    startHosts(hosts);
    Panel panel;
    link(panel, hosts);
    hosts.refuseAll();
    if (!panel.waitFor(LinkFail, LossWaitMs)) {
        fail(QStringLiteral("the loss of both hosts was not shown"));
    }
    pause(IdleSettleMs);
    const double cpuBefore = cpuSeconds();
    const Clock::time_point begin = Clock::now();
    pause(seconds * 1000);
    const double cpu = cpuSeconds() - cpuBefore;
    result("idle_seconds", msBetween(begin, Clock::now()) / 1000.0);
    result("idle_cpu_s", cpu);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("probe")) {
        return probe();
    }
    if (mode == QLatin1String("loss")) {
        return loss();
    }
    if (mode == QLatin1String("idle")) {
        const int seconds = args.value(2).toInt();
        return idle(seconds > 0 ? seconds : DefaultIdleSeconds);
    }
    fail(QStringLiteral("usage: bench_link probe | loss | idle [seconds]"));
}
