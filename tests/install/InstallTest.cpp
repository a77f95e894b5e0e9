// The package as another project sees it: installed into a prefix of the
// test's own, found from that prefix alone with find_package and with
// pkg-config, and its programs run against a demo server.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "DemoServerProcess.h"
#include "WinsockSession.h"
#include "linkor/base/MFunStr.h"
#include "linkor/signon/RpcSLogin.h"
#include "linkor/wire/ServerProcedures.h"
#include "tests/signon_stacking/WindowManagerDisplay.h"
#include "tests/token/TestPki.h"
#include "tests/token/TokenServiceProcess.h"

namespace {

// Installs the build once per test suite into a temporary prefix, then checks what is there, runs
// its programs and builds outside programs against it. RunProgram bounds the time of the processes
// it starts, and InstalledPackage shares the install among its tests while giving each a demo
// server and a registry directory. BuildOutsideProject returns the directory whose programs a test
// then runs. ReadmeExampleOnADisplay adds a display and works the sign-on window through xdotool.
// Settings meant for a program must be written before it starts.
constexpr int StepLimitMs = 240000;
// A window appearing, or a program ending once its window is answered.
constexpr int WindowLimitMs = 60000;
// Sent to the outside programs and looked for in their output, which shows that a call went to the
// server and came back.
const QString Phrase = QStringLiteral("Hello from outside");

// exitCode stays -1 when the program did not start, crashed or was killed at the limit, so
// comparing it with 0 covers those cases too. When it did not start or did not end in time, output
// says so.
struct ProgramRun {
    int exitCode = -1;
    QString output;
};

// Runs a program to its end, with a bound; standard error joins the output.
ProgramRun RunProgram(
    const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
    int limitMs = StepLimitMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun run;
    // Nothing ran, so there is no output to read; the reason takes its place.
    if (!process.waitForStarted(limitMs)) {
        run.output = program + QStringLiteral(" did not start: ") + process.errorString();
        return run;
    }
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(limitMs);
        // Set before the program's own output is appended, so a report opens with the timeout and
        // then shows how far the program came.
        run.output = program + QStringLiteral(" did not end in time\n");
    }
    run.output += QString::fromLocal8Bit(process.readAll());
    // A killed or crashed program has no exit code of its own, so the -1 is left standing.
    if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    return run;
}

QStringList Words(const char* text) {
    // Skipping empty parts matters when the text is empty: the result is then no argument at all,
    // not one empty argument that a compiler would take for a file name. Words are cut at spaces
    // alone, so a quoted argument with a space in it would come apart.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// What is costly is static and made once per suite; what a test could change, the server and the
// registry, is a plain member and new for each test.
class InstalledPackage : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // GoogleTest calls this for a derived fixture's suite as well, so ReadmeExampleOnADisplay
        // gets an install of its own in a new directory.
        work = std::make_unique<QTemporaryDir>();
        prefix = work->filePath(QStringLiteral("prefix"));
        // The result is only kept here. SetUp checks it, so each test that depends on the install
        // fails with the installer's output in its report.
        installed = RunProgram(QStringLiteral(LINKOR_CMAKE_COMMAND),
                               {QStringLiteral("--install"), QStringLiteral(LINKOR_BUILD_DIR),
                                QStringLiteral("--prefix"), prefix});
    }
    // Deletes the prefix and the build directories beneath it while the test program is still
    // running, not when its static objects are destroyed.
    static void TearDownTestSuite() { work.reset(); }

    void SetUp() override {
        ASSERT_EQ(installed.exitCode, 0) << qPrintable(installed.output);
        ASSERT_TRUE(server.Start()) << qPrintable(server.Error());
    }

    QString Installed(const QString& path) const { return QDir(prefix).filePath(path); }

    // The environment of a program run against the demo server: the demo
    // codes, and a registry of the test's own.
    QProcessEnvironment ProgramEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Programs read the codes from here. A test of another way to sign on has to remove the
        // variable again, or the codes could hide a failure.
        environment.insert(QStringLiteral("LINKOR_ACCESS_VERIFY"),
                           QStringLiteral("DEMO1;DEMOVER1!"));
        environment.insert(QStringLiteral("LINKOR_REGISTRY_DIR"), registry.path());
        // Lets a program with widgets run on a machine without a display. StartExample replaces
        // this value.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }
    QStringList ServerArguments() const {
        // The outside programs take these by position: host, port, then the phrase to echo.
        return {server.Host(), QString::number(server.Port()), Phrase};
    }

    static std::unique_ptr<QTemporaryDir> work;
    static QString prefix;
    static ProgramRun installed;
    DemoServerProcess server;
    QTemporaryDir registry;
};

std::unique_ptr<QTemporaryDir> InstalledPackage::work;
QString InstalledPackage::prefix;
ProgramRun InstalledPackage::installed;

TEST_F(InstalledPackage, HoldsTheLibrariesHeadersProgramsAndPackageFiles) {
    const QString lib = QStringLiteral(LINKOR_INSTALL_LIBDIR);
    // For the shared form the name checked is the one with the major version, which is what a
    // linked program asks the loader for.
    const QString form = LINKOR_INSTALLS_SHARED ? QStringLiteral(".so.0") : QStringLiteral(".a");
    for (const QString& path :
         {lib + "/liblinkor" + form, lib + "/liblinkor-widgets" + form,
          lib + "/cmake/Linkor/LinkorConfig.cmake", lib + "/cmake/Linkor/LinkorConfigVersion.cmake",
          lib + "/cmake/Linkor/LinkorTargets.cmake", lib + "/pkgconfig/linkor.pc",
          lib + "/pkgconfig/linkor-widgets.pc", QStringLiteral("include/linkor/client/Trpcl.h"),
          QStringLiteral("include/linkor/signon/QtSignonUserInterface.h"),
          QStringLiteral("include/linkor/wire/ELinkorError.h"), QStringLiteral("bin/linkor"),
          QStringLiteral("bin/QvnSample1"), QStringLiteral("bin/qvn-sample-server"),
          QStringLiteral("share/linkor/seeds/authenticating.json")}) {
        // An expectation rather than an assertion, so one run lists every path that is missing.
        EXPECT_TRUE(QFileInfo::exists(Installed(path))) << qPrintable(path);
    }
    // Test fakes and test support are not part of it.
    EXPECT_FALSE(
        QFileInfo::exists(Installed("include/linkor/signon/ScriptedSignonUserInterface.h")));
    // Looks for the directory as a whole, so a single installed test header is enough to fail.
    EXPECT_FALSE(QFileInfo::exists(Installed("include/linkor/tests")));
}

// The headers installed are the public API, whole: each includes only
// installed headers, and the transport's insides are not among them.
TEST_F(InstalledPackage, InstallsThePublicHeadersAndNoPrivateOne) {
    // Paths are taken relative to this directory so that they read as an include line does:
    // include/linkor/wire/ELinkorError.h becomes linkor/wire/ELinkorError.h, and the two can be
    // compared as text.
    const QDir include(Installed(QStringLiteral("include")));
    QStringList installedHeaders;
    QDirIterator it(include.filePath(QStringLiteral("linkor")), {QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        installedHeaders << include.relativeFilePath(it.next());
    }
    // With an empty list, the checks below would all pass without having looked at anything.
    ASSERT_FALSE(installedHeaders.isEmpty());
    for (const char* privateHeader :
         {"linkor/wire/SocketLayer.h", "linkor/wire/TlsChannel.h", "linkor/wire/Wsockc.h",
          "linkor/wire/MessageEncoding.h", "linkor/context/ContextWire.h",
          "linkor/base/RegistryFile.h", "linkor/client/SSHTunnel.h", "linkor/signon/SignonCalls.h",
          "linkor/token/TokenRequest.h"}) {
        EXPECT_FALSE(installedHeaders.contains(QString::fromLatin1(privateHeader)))
            << privateHeader;
    }
    // Captures the path between the quotes, so #include "linkor/client/Trpcl.h" gives
    // linkor/client/Trpcl.h. Includes in angle brackets, such as those of Qt, are left out of the
    // check.
    const QRegularExpression ownInclude(QStringLiteral("#include \"(linkor/[^\"]+)\""));
    for (const QString& header : installedHeaders) {
        QFile file(include.filePath(header));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(header);
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& match : ownInclude.globalMatch(text)) {
            // Catches a public header that leans on a private one. The library itself would still
            // build, as its source tree holds both, but an outside project would not.
            EXPECT_TRUE(installedHeaders.contains(match.captured(1)))
                << qPrintable(header) << " includes " << qPrintable(match.captured(1))
                << ", which is not installed";
        }
    }
}

// The installed programs find the shared libraries of their own prefix.
TEST_F(InstalledPackage, ProgramsRunFromThePrefixAlone) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With the variable gone, the loader has to find the library through what the program itself
    // records, not through the caller's settings.
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    const ProgramRun version = RunProgram(Installed(QStringLiteral("bin/linkor")),
                                          {QStringLiteral("--version")}, environment);
    EXPECT_EQ(version.exitCode, 0) << qPrintable(version.output);
    if (!LINKOR_INSTALLS_SHARED) {
        return;  // the static form's programs carry the library in themselves
    }
    const ProgramRun libraries =
        RunProgram(QStringLiteral("ldd"), {Installed(QStringLiteral("bin/QvnSample1"))});
    // ldd prints the file that each library name resolves to. The prefix is escaped because a dot
    // or plus in a path has a meaning of its own in a pattern. A copy found in the build directory
    // or the system would not match.
    const QRegularExpression fromPrefix(QStringLiteral("liblinkor-widgets\\.so\\.0 => ") +
                                        QRegularExpression::escape(prefix));
    EXPECT_TRUE(libraries.output.contains(fromPrefix)) << qPrintable(libraries.output);
}

// Builds the outside project against the installed package; the directory
// built, or empty with the failure recorded.
QString BuildOutsideProject(const QString& build, const QString& prefix) {
    // The prefix path leads find_package to the test's install. The flags go to both compiling and
    // linking, since options such as the sanitizers' need both.
    const QStringList configure{QStringLiteral("-S"),
                                QStringLiteral(LINKOR_OUTSIDE_SOURCE_DIR),
                                QStringLiteral("-B"),
                                build,
                                QStringLiteral("-G"),
                                QStringLiteral("Ninja"),
                                QStringLiteral("-DCMAKE_PREFIX_PATH=") + prefix,
                                QStringLiteral("-DCMAKE_CXX_COMPILER=" LINKOR_CXX_COMPILER),
                                QStringLiteral("-DCMAKE_CXX_FLAGS=" LINKOR_OUTSIDE_FLAGS),
                                QStringLiteral("-DCMAKE_EXE_LINKER_FLAGS=" LINKOR_OUTSIDE_FLAGS)};
    const ProgramRun configured = RunProgram(QStringLiteral(LINKOR_CMAKE_COMMAND), configure);
    if (configured.exitCode != 0) {
        // The function returns a value, and GoogleTest's fatal assertions work only in functions
        // that return void. So the failure is recorded, and the empty result tells the caller to
        // stop.
        ADD_FAILURE() << "configure: " << qPrintable(configured.output);
        return {};
    }
    const ProgramRun built =
        RunProgram(QStringLiteral(LINKOR_CMAKE_COMMAND), {QStringLiteral("--build"), build});
    EXPECT_EQ(built.exitCode, 0) << qPrintable(built.output);
    return built.exitCode == 0 ? build : QString();
}

TEST_F(InstalledPackage, AnOutsideProjectBuildsWithFindPackageAndCalls) {
    // Each test that builds takes a directory of its own under work, so no CMake cache or program
    // is carried over from another test.
    const QString build =
        BuildOutsideProject(work->filePath(QStringLiteral("outside-cmake")), prefix);
    ASSERT_FALSE(build.isEmpty());

    const ProgramRun call = RunProgram(QDir(build).filePath(QStringLiteral("outside_call")),
                                       ServerArguments(), ProgramEnvironment());
    EXPECT_EQ(call.exitCode, 0) << qPrintable(call.output);
    // The output is compared whole, so the order of events counts too. Its last line shows that a
    // header named client/Trpcl.h in the outside project is still found as its own; the package's
    // header of that name is reached through linkor/ and does not get in its way.
    EXPECT_EQ(call.output, QStringLiteral("connected: yes\necho: ") + Phrase +
                               QStringLiteral("\nuser: LINKOR,DEMO\nconnected: no\n"
                                              "outside's own client/Trpcl.h\n"));

    const ProgramRun widgets = RunProgram(QDir(build).filePath(QStringLiteral("outside_widgets")),
                                          ServerArguments(), ProgramEnvironment());
    EXPECT_EQ(widgets.exitCode, 0) << qPrintable(widgets.output);
    // Only this text is looked for, so other lines the program prints do not matter.
    EXPECT_TRUE(widgets.output.contains(QStringLiteral("finished: ") + Phrase))
        << qPrintable(widgets.output);
}

// Sets this process's registry directory for the object's lifetime, so that
// the settings a deployment makes are written where the program reads them.
class RegistryDirectoryOf {
  public:
    explicit RegistryDirectoryOf(const QString& path)
        : previous_(qgetenv(RegistryDirectoryVariable)) {
        qputenv(RegistryDirectoryVariable, path.toLocal8Bit());
    }
    // The previous value also comes back when an assertion leaves the block early, so later tests
    // in this process do not write to a directory that is gone.
    ~RegistryDirectoryOf() { qputenv(RegistryDirectoryVariable, previous_); }
    // A copy would restore the variable a second time, at a moment nobody expects.
    RegistryDirectoryOf(const RegistryDirectoryOf&) = delete;
    RegistryDirectoryOf& operator=(const RegistryDirectoryOf&) = delete;

  private:
    QByteArray previous_;
};

// A program that sets nothing up, with nothing but the machine's settings
// (server, port, token service): it signs on with a federated token, without
// a call of its own to set the token road up.
TEST_F(InstalledPackage, AProgramThatSetsNothingUpSignsOnByTokenFromTheMachineSettings) {
    // The certificate made for jdoe identifies the user to the token service; the signing key made
    // along with it goes to the demo server further down.
    TestPki pki(QStringList{QStringLiteral("jdoe")});
    ASSERT_TRUE(pki.Valid()) << qPrintable(pki.Error());
    TokenServiceProcess service;
    ASSERT_TRUE(service.Start(pki)) << qPrintable(service.Error());
    // The fixture's server is already running without the token service's key, so this test starts
    // a second one that has it.
    DemoServerProcess tokenServer;
    DemoServerProcess::Options options;
    options.extraArguments = {QStringLiteral("--token-service-key"), pki.SigningKeyFile()};
    ASSERT_TRUE(tokenServer.Start(options)) << qPrintable(tokenServer.Error());
    {
        // The identity is bound once, as a first sign-on in the window would.
        WinsockSession session(tokenServer.Host(), tokenServer.Port());
        // value(0) gives an empty string when there are no lines, so a failed sign-on shows up as
        // a failed comparison and not as a read past the end.
        ASSERT_EQ(session.SignOn("DEMO1", "DEMOVER1!").lines.value(0), "101");
        // The binding is made in a session signed on with codes, since that is what ties the
        // identity to a user of the server. An answer of 1 is required before going on; without
        // the binding, the token's name would lead to no user.
        ASSERT_EQ(session
                      .Call(ServerProcedure::IamBindUser,
                            {QStringLiteral("S-1-5-21-3623811015-3361044348-30300820-1013"),
                             QStringLiteral("demo-binding-secret-change-me"),
                             QStringLiteral("jdoe@auth.qvn.sample")})
                      .lines.value(0),
                  "1");
    }
    {
        // The variable is changed for this block alone. What is written lands in registry, the
        // directory that ProgramEnvironment names to the program run below.
        const RegistryDirectoryOf deployment(registry.path());
        ProvisionTokenClient(service.Url(), pki.CaFile(), pki.ClientCertificate("jdoe"),
                             pki.ClientKey("jdoe"));
        const QString linkorKey = QStringLiteral("Software\\Mervo\\Linkor");
        // The probe gets no host or port as arguments, so these two values are its only way to
        // this server.
        WriteRegistryString(RegistryRoot::LocalMachine, linkorKey, QStringLiteral("Server"),
                            tokenServer.Host());
        WriteRegistryString(RegistryRoot::LocalMachine, linkorKey, QStringLiteral("ListenerPort"),
                            QString::number(tokenServer.Port()));
    }
    const QString build =
        BuildOutsideProject(work->filePath(QStringLiteral("outside-token")), prefix);
    ASSERT_FALSE(build.isEmpty());
    QProcessEnvironment environment = ProgramEnvironment();
    // With the codes left in place, the probe could sign on by them, and the test would say
    // nothing about tokens.
    environment.remove(QStringLiteral("LINKOR_ACCESS_VERIFY"));
    const ProgramRun probe =
        RunProgram(QDir(build).filePath(QStringLiteral("outside_token")), {Phrase}, environment);
    EXPECT_EQ(probe.exitCode, 0) << qPrintable(probe.output);
    // The whole output is compared, so a warning or an extra prompt from the program fails the
    // test as well.
    EXPECT_EQ(probe.output, QStringLiteral("token for: JDOE\necho: ") + Phrase + u'\n');
}

// Runs xdotool to its end, with a bound; its output, or empty when it failed
// (then the failure is recorded).
QString Xdotool(const QStringList& arguments) {
    // The shorter limit is what ends a search with --sync, which by itself goes on until a window
    // appears.
    const ProgramRun run = RunProgram(QStringLiteral("xdotool"), arguments,
                                      QProcessEnvironment::systemEnvironment(), WindowLimitMs);
    EXPECT_EQ(run.exitCode, 0) << "xdotool " << qPrintable(arguments.join(u' ')) << ": "
                               << qPrintable(run.output);
    // Trimming drops the line end, so that a window id can be passed on as an argument.
    return run.exitCode == 0 ? run.output.trimmed() : QString();
}

// Waits, with a bound, until the program shows the sign-on window; its id,
// or empty.
QString AwaitSignonWindow() {
    // --sync makes the search wait for the window. The anchors in the pattern keep out windows
    // whose titles merely contain these words.
    const QString found = Xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                                   QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral("^Mervo Sign-on$")});
    // The search prints one id per line and may find more than one window; the first is used.
    // After a failed search this is an empty string, which the callers check.
    return found.split(u'\n').value(0);
}

// The README's example run as its user runs it: on a display with a window
// manager, the server and port from the machine settings, the codes typed
// into the sign-on window; then once more, the window cancelled with Escape.
class ReadmeExampleOnADisplay : public InstalledPackage {
  protected:
    void SetUp() override {
        // The tools are looked for before anything is started, so a machine without them skips the
        // test without starting a server or a display.
        QString missing = WindowManagerDisplay::MissingPrograms();
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            // The comma is added only when something is already in the list, so the message reads
            // well with one missing tool or several.
            missing +=
                (missing.isEmpty() ? "" : ", ") + QStringLiteral("xdotool (package xdotool)");
        }
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "The README example's run on a display is skipped; missing: "
                         << qPrintable(missing);
        }
        InstalledPackage::SetUp();
        ASSERT_TRUE(display.Start()) << qPrintable(display.Error());
        // Lasts until SetUp returns, long enough for both values to be written to the directory
        // the example will read.
        const RegistryDirectoryOf deployment(registry.path());
        const QString linkorKey = QStringLiteral("Software\\Mervo\\Linkor");
        WriteRegistryString(RegistryRoot::LocalMachine, linkorKey, QStringLiteral("Server"),
                            server.Host());
        WriteRegistryString(RegistryRoot::LocalMachine, linkorKey, QStringLiteral("ListenerPort"),
                            QString::number(server.Port()));
    }

    // Starts the example on the display, without codes to sign on with.
    void StartExample(QProcess& example, const QString& build) const {
        QProcessEnvironment environment = ProgramEnvironment();
        // Without codes in the environment, the example has to open its sign-on window, which is
        // what the test is about.
        environment.remove(QStringLiteral("LINKOR_ACCESS_VERIFY"));
        // Replaces the offscreen platform from ProgramEnvironment; an offscreen window would not
        // be on the display for xdotool to find.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // A runtime directory of the test's own keeps the example away from the sockets of the
        // desktop session the tests may be running in.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // Under the sanitizers, D-Bus's own allocation for the session bus is
        // not the example's leak.
        environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           QStringLiteral("suppressions=" LINKOR_SYSTEM_LEAKS));
        example.setProcessEnvironment(environment);
        example.setProcessChannelMode(QProcess::MergedChannels);
        example.start(QDir(build).filePath(QStringLiteral("readme_example")));
    }

    // Waits, with a bound, for the example to end; its output.
    static QString AwaitEnd(QProcess& example) {
        if (!example.waitForFinished(WindowLimitMs)) {
            // Asked before the kill, which would take the window away. This goes through
            // RunProgram and not Xdotool because finding no window gives a failing exit code, and
            // here that is simply an answer. Without --sync the search returns at once.
            const bool windowBack =
                RunProgram(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                            QStringLiteral("--name"), QStringLiteral("^Mervo Sign-on$")})
                    .exitCode == 0;
            example.kill();
            example.waitForFinished(WindowLimitMs);
            ADD_FAILURE() << "the example did not end"
                          << (windowBack ? ": the sign-on window is open again" : "");
        }
        // Also read after a timeout, so the caller can show what the example printed before it was
        // killed.
        return QString::fromLocal8Bit(example.readAll());
    }

    WindowManagerDisplay display;
    QTemporaryDir runtime;
};

TEST_F(ReadmeExampleOnADisplay, SignsOnInTheWindowCallsAndEndsWhenTheWindowIsCancelled) {
    const QString build =
        BuildOutsideProject(work->filePath(QStringLiteral("outside-readme")), prefix);
    ASSERT_FALSE(build.isEmpty());
    {
        SCOPED_TRACE("codes typed into the sign-on window");
        QProcess example;
        StartExample(example, build);
        const QString window = AwaitSignonWindow();
        // If no window came, the example's output so far is the best hint at the reason, so it
        // goes into the message.
        ASSERT_FALSE(window.isEmpty()) << qPrintable(QString::fromLocal8Bit(example.readAll()));
        // Typed keys go to the window that has the focus, so the test waits until the activation
        // is complete before it types.
        Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        // Twenty milliseconds between keys give the window time to take each one. The access code
        // goes in without a click, so the window must open with the focus in that field.
        Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                 QStringLiteral("DEMO1")});
        // Moves on to the verify code; in the same field, the two codes would run together.
        Xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
        Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                 QStringLiteral("DEMOVER1!")});
        Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        const QString output = AwaitEnd(example);
        EXPECT_EQ(example.exitCode(), 0) << qPrintable(output);
        // Looks for a whole line that reads Hello, so the word inside a longer message does not
        // count as the answer to the call.
        EXPECT_TRUE(output.split(u'\n').contains(QStringLiteral("Hello"))) << qPrintable(output);
    }
    {
        SCOPED_TRACE("the sign-on window cancelled");
        QProcess example;
        StartExample(example, build);
        const QString window = AwaitSignonWindow();
        ASSERT_FALSE(window.isEmpty()) << qPrintable(QString::fromLocal8Bit(example.readAll()));
        Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        const QString output = AwaitEnd(example);
        // Cancelling has to reach the example as a failure that it reports and ends with, not as a
        // normal end.
        EXPECT_EQ(example.exitCode(), 1) << qPrintable(output);
        EXPECT_EQ(output.count(QStringLiteral("User Cancelled Login Process")), 1)
            << "one Cancel, one failure:\n"
            << qPrintable(output);
        // No call may be made once the sign-on has been cancelled.
        EXPECT_FALSE(output.split(u'\n').contains(QStringLiteral("Hello"))) << qPrintable(output);
    }
}

// Compares two source files and so needs no install, server or display, which is why it does not
// use the fixture.
TEST(ReadmeExample, IsTheOneTheOutsideProjectBuilds) {
    QFile readme(QStringLiteral(LINKOR_README));
    QFile example(QStringLiteral(LINKOR_OUTSIDE_SOURCE_DIR "/readme_example.cpp"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    const QByteArray code = example.readAll();
    // The comparison is byte for byte, spaces and line ends included. The closing fence comes
    // straight after the code, so the example file has to end with a line break, and a change to
    // either file must be made in both.
    EXPECT_TRUE(readme.readAll().contains("```cpp\n" + code + "```"))
        << "README.md's example and tests/install/outside/readme_example.cpp differ";
}

TEST_F(InstalledPackage, AnOutsideProgramBuildsWithEitherPkgConfigPackageAndCalls) {
    const QString pkgConfig = QStandardPaths::findExecutable(QStringLiteral("pkg-config"));
    if (pkgConfig.isEmpty()) {
        GTEST_SKIP() << "pkg-config is not installed (package pkg-config)";
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // pkg-config searches this directory before its built-in ones, so the test's install is found
    // ahead of any copy on the system.
    environment.insert(QStringLiteral("PKG_CONFIG_PATH"),
                       Installed(QStringLiteral(LINKOR_INSTALL_LIBDIR "/pkgconfig")));
    // The same program is built with each package, which shows that the flags of linkor-widgets
    // are also enough for a program that uses only the base library.
    for (const QString& package : {QStringLiteral("linkor"), QStringLiteral("linkor-widgets")}) {
        SCOPED_TRACE(package.toStdString());
        const ProgramRun flags =
            RunProgram(pkgConfig, {QStringLiteral("--cflags"), QStringLiteral("--libs"), package},
                       environment);
        ASSERT_EQ(flags.exitCode, 0) << qPrintable(flags.output);

        // A name for each package, so the second round cannot pass by running the program that the
        // first one built.
        const QString program = work->filePath(QStringLiteral("outside_call_pc_") + package);
        QStringList compile{QStringLiteral("-std=c++20"),
                            QStringLiteral("-I" LINKOR_OUTSIDE_SOURCE_DIR),
                            QStringLiteral(LINKOR_OUTSIDE_SOURCE_DIR "/outside_call.cpp"),
                            QStringLiteral("-o"), program};
        // The package's flags come after the source file because a linker may pass over a library
        // named before the code that needs it. simplified() removes the line end and double
        // spaces, so "-Ia  -lb" and a line end become exactly two arguments.
        compile << Words(LINKOR_OUTSIDE_FLAGS) << flags.output.simplified().split(QLatin1Char(' '));
        const ProgramRun compiled = RunProgram(QStringLiteral(LINKOR_CXX_COMPILER), compile);
        // Fatal, as there would be no program to run; the trace above names the package concerned.
        ASSERT_EQ(compiled.exitCode, 0) << qPrintable(compiled.output);

        // As with any library outside the system's directories, the loader is told
        // where it is.
        QProcessEnvironment runEnvironment = ProgramEnvironment();
        runEnvironment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                              Installed(QStringLiteral(LINKOR_INSTALL_LIBDIR)));
        const ProgramRun call = RunProgram(program, ServerArguments(), runEnvironment);
        EXPECT_EQ(call.exitCode, 0) << qPrintable(call.output);
        EXPECT_TRUE(call.output.contains(QStringLiteral("echo: ") + Phrase))
            << qPrintable(call.output);
    }
}

}  // namespace
