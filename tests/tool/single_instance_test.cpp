// The single-instance guard with real processes of the tool: a second start
// while one runs ends at once, and a crashed instance does not lock the tool
// out. The processes share a private TMPDIR, so the guard's key is private.
#include <QDir>
#include <QProcess>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QtTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;

    void start(QProcess &process)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", tmp.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(CARDSETUP_PROGRAM), QStringList());
        QVERIFY(process.waitForStarted());
    }

    // True when some process holds the segment. Only for a segment with a
    // live owner: detaching from an orphaned one removes it.
    bool held()
    {
        QSharedMemory probe(QStringLiteral("Tool"));
        if (!probe.attach(QSharedMemory::ReadOnly))
            return false;
        probe.detach();
        return true;
    }

    void expectRunningReported()
    {
        QProcess second;
        start(second);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(second.readAllStandardError().contains("App is running"), "no debug message");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
    }

    void secondStartEndsAndCrashLeavesNoLock()
    {
        QProcess first;
        start(first);
        QTRY_VERIFY_WITH_TIMEOUT(held(), 20000);
        expectRunningReported();
        QCOMPARE(first.state(), QProcess::Running);

        // A killed instance leaves its segment behind.
        first.kill();
        QVERIFY(first.waitForFinished());
        QVERIFY(!QDir(tmp.path()).entryList({"qipc_sharedmemory_*"}).isEmpty());

        QProcess next;
        start(next);
        QVERIFY2(!next.waitForFinished(1500), next.readAllStandardError().constData());
        QTRY_VERIFY_WITH_TIMEOUT(held(), 20000);
        expectRunningReported();

        next.kill();
        QVERIFY(next.waitForFinished());
    }

    void cleanupTestCase()
    {
        // Remove the segment the last, killed instance left.
        QSharedMemory probe(QStringLiteral("Tool"));
        if (probe.attach())
            probe.detach();
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "single_instance_test.moc"
