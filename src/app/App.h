#pragma once

#include <exception>

#include <QObject>
#include <QPointer>
#include <QStringList>

// The single application object: start-up and shut-down order and the flags the rest of the
// program consults. Reached only through App::instance().
class App final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(App)

public:
    static App *instance();

    QString ErrorText;
    bool GoingToQuit = false;
    bool ProgramStarted = false;

    // Start-up sequence; runs once when the event loop starts.
    void Event_Open();
    void Event_Activate();
    // Last resort for an exception that escaped an event handler: reported when the debug flag is
    // on, and the program always goes on.
    bool Event_UnhandledException(const std::exception &e);

    bool _FileQuit_Action();
    void doQuit();

    // The named start-up and shut-down steps in the order they ran, for the log and the tests.
    QStringList stepsRun() const { return m_stepsRun; }

signals:
    void quitRequested();

private:
    App();
    void runStep(const QString &name, const std::function<void()> &step);

    QStringList m_stepsRun;
};
