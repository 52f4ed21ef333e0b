#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running program per program folder: two programs recording into one
// folder would write the same file names through two descriptors and delete
// each other's live files. The first takes a lock on a file in the folder and
// holds it while it runs; a later start finds the lock taken, asks the first
// (over a local socket beside the lock) to show its window, and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        First,        // this program runs; the lock is held until it ends
        AnotherShown, // another one runs and was asked to show its window
        AnotherRuns,  // another one runs but did not answer
        Failed,       // the lock file cannot be used; failure() says why
    };

    explicit SingleInstance(const QString &programFolder);
    ~SingleInstance() override;

    Outcome acquire();
    QString failure() const { return failure_; }

    QString lockFile() const;
    QString socketFile() const;

    static QString alreadyRunningText() { return QStringLiteral("程序已在运行"); }

signals:
    // A later start asked this program to show its window.
    void showRequested();

private:
    bool askTheFirstToShow() const;
    void listenForLaterStarts();

    QString programFolder_;
    int lockDescriptor_ = -1;
    QString failure_;
    std::unique_ptr<QLocalServer> server_;
};
