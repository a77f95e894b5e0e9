/*
 * Checks the registry routines, which keep each root as an ini file in a directory named by an
 * environment variable. Each test makes a RegistrySandbox before its first write, so that values
 * land in a tree of its own. Most checks write through the routines and read back through them;
 * some look at the file itself to see whether a call touched it. Two tests take away the ability
 * to write, one with a directory that cannot be made and one with read-only permissions, and
 * expect the routines to carry on without an error.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/support/QtPrinters.h"
#include "tests/support/RegistrySandbox.h"
#include "util/MFunStr.h"

namespace {

const QString LinkorKey = QStringLiteral("Software\\Mervo\\Linkor");
const QString SignonKey = QStringLiteral("Software\\Mervo\\Signon");
constexpr RegistryRoot Machine = RegistryRoot::LocalMachine;
constexpr RegistryRoot User = RegistryRoot::CurrentUser;

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points the registry at another directory for the lifetime of the object.
class RegistryDirectoryOverride {
  public:
    // The old value is taken in the initializer, before the body overwrites it. Overrides must
    // therefore end in the reverse order of their start, or an outdated directory would come back.
    explicit RegistryDirectoryOverride(const QString& directory)
        : previous_(qgetenv(RegistryDirectoryVariable)) {
        qputenv(RegistryDirectoryVariable, directory.toLocal8Bit());
    }
    ~RegistryDirectoryOverride() { qputenv(RegistryDirectoryVariable, previous_); }
    RegistryDirectoryOverride(const RegistryDirectoryOverride&) = delete;
    RegistryDirectoryOverride& operator=(const RegistryDirectoryOverride&) = delete;

  private:
    QByteArray previous_;
};

// What every routine must do with a tree that cannot be written: write
// nothing, raise nothing, and read as an empty registry.
void ExpectUnwritableTreeIsPassedOver() {
    EXPECT_NO_THROW(
        WriteRegistryString(Machine, LinkorKey, QStringLiteral("Server"), QStringLiteral("host")));
    EXPECT_NO_THROW(DeleteRegistryValue(Machine, LinkorKey, QStringLiteral("Server")));
    // The default must be returned even though it cannot be stored.
    EXPECT_EQ(ReadRegistryStringOrDefault(Machine, LinkorKey, QStringLiteral("ListenerPort"),
                                          QStringLiteral("9200")),
              QStringLiteral("9200"));
    QStringList values;
    ReadRegistryValues(Machine, LinkorKey, values);
    // One empty line is what a missing key gives.
    EXPECT_EQ(values, QStringList{QString()});
}

TEST(Registry, MissingKeysAndValuesReadAsEmpty) {
    RegistrySandbox sandbox;
    EXPECT_TRUE(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")).isEmpty());
    // From here one value exists, and the reads below each miss it in one respect: the value name,
    // the key, the root, and last the parent key, which must not match as a prefix.
    WriteRegistryString(Machine, LinkorKey, QStringLiteral("Server"), QStringLiteral("host"));
    EXPECT_TRUE(ReadRegistryString(Machine, LinkorKey, QStringLiteral("ListenerPort")).isEmpty());
    EXPECT_TRUE(ReadRegistryString(Machine, SignonKey, QStringLiteral("Server")).isEmpty());
    EXPECT_TRUE(ReadRegistryString(User, LinkorKey, QStringLiteral("Server")).isEmpty())
        << "the two roots are separate trees";
    EXPECT_TRUE(
        ReadRegistryString(Machine, QStringLiteral("Software\\Mervo"), QStringLiteral("Server"))
            .isEmpty())
        << "a value belongs to its own key only";
}

TEST(Registry, AwkwardValuesComeBackAsWritten) {
    RegistrySandbox sandbox;
    // Texts that mean something in ini files or in QSettings notation: commas that would make a
    // list, quotes, a backslash at the end, values that begin with @, line breaks and comment or
    // group marks. In the @Variant entry the backslashes are ordinary characters, not escapes for
    // zero bytes.
    const QString values[] = {
        QStringLiteral("0"),
        QStringLiteral("100^200^640^480"),
        QStringLiteral("a,b"),
        QStringLiteral("Arial, 10"),
        QStringLiteral("access;verify"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("C:\\Program Files\\Linkor\\"),
        QStringLiteral("  spaces around  "),
        QStringLiteral("@Invalid()"),
        QStringLiteral("@Variant(\\0\\0\\0\\x7f)"),
        QStringLiteral("line one\r\nline two"),
        QStringLiteral("key=value"),
        QStringLiteral("#not a comment"),
        QStringLiteral("[not a group]"),
        QStringLiteral("Grüße € Ω"),
        QStringLiteral("true"),
    };
    for (const QString& value : values) {
        // The same name is written again each time, so a read must also give the newest value and
        // not the one before.
        WriteRegistryString(User, SignonKey, QStringLiteral("Value"), value);
        EXPECT_EQ(ReadRegistryString(User, SignonKey, QStringLiteral("Value")), value);
    }
    // A plain read cannot tell an empty value from a missing one, since both come back empty, so
    // the key's list is used to show that it was stored.
    WriteRegistryString(User, SignonKey, QStringLiteral("Empty"), QString());
    QStringList lines;
    ReadRegistryValues(User, SignonKey, lines);
    EXPECT_TRUE(lines.contains(QStringLiteral("Empty="))) << "an empty value is a value";
}

TEST(Registry, DeleteRemovesOnlyTheNamedValue) {
    RegistrySandbox sandbox;
    WriteRegistryString(Machine, LinkorKey, QStringLiteral("Server"), QStringLiteral("host"));
    WriteRegistryString(Machine, LinkorKey, QStringLiteral("ListenerPort"), QStringLiteral("9200"));
    DeleteRegistryValue(Machine, LinkorKey, QStringLiteral("Server"));
    // Deleting a name that was never written must do nothing, and must leave the neighbouring
    // ListenerPort alone.
    DeleteRegistryValue(Machine, LinkorKey, QStringLiteral("NeverWritten"));
    EXPECT_TRUE(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")).isEmpty());
    EXPECT_EQ(ReadRegistryString(Machine, LinkorKey, QStringLiteral("ListenerPort")),
              QStringLiteral("9200"));
}

TEST(Registry, ReadOrDefaultStoresTheDefaultOnlyWhenEmpty) {
    RegistrySandbox sandbox;
    // The first call finds nothing and returns the default; the plain read after it shows that the
    // default was stored as well.
    EXPECT_EQ(ReadRegistryStringOrDefault(Machine, LinkorKey, QStringLiteral("ClearParameters"),
                                          QStringLiteral("1")),
              QStringLiteral("1"));
    EXPECT_EQ(ReadRegistryString(Machine, LinkorKey, QStringLiteral("ClearParameters")),
              QStringLiteral("1"));

    // The stored 0 differs from the default 1, so returning or storing the default by mistake
    // would show.
    WriteRegistryString(Machine, LinkorKey, QStringLiteral("ClearResults"), QStringLiteral("0"));
    const QString tree = QDir(sandbox.Path()).filePath(QStringLiteral("HKEY_LOCAL_MACHINE.ini"));
    const QByteArray before = FileBytes(tree);
    // Comparing bytes alone would miss a rewrite with the same content, so the time of the last
    // change is compared too.
    const QDateTime modified = QFileInfo(tree).lastModified();
    EXPECT_EQ(ReadRegistryStringOrDefault(Machine, LinkorKey, QStringLiteral("ClearResults"),
                                          QStringLiteral("1")),
              QStringLiteral("0"));
    EXPECT_EQ(FileBytes(tree), before);
    EXPECT_EQ(QFileInfo(tree).lastModified(), modified) << "a stored value writes nothing";

    WriteRegistryString(Machine, LinkorKey, QStringLiteral("Blank"), QString());
    EXPECT_EQ(ReadRegistryStringOrDefault(Machine, LinkorKey, QStringLiteral("Blank"),
                                          QStringLiteral("x")),
              QStringLiteral("x"))
        << "an empty stored value counts as missing";

    // Nothing else has been written under the user root in this sandbox, so the list below must
    // hold exactly this one line.
    EXPECT_TRUE(ReadRegistryStringOrDefault(User, SignonKey, QStringLiteral("SignonPos"), QString())
                    .isEmpty());
    QStringList lines;
    ReadRegistryValues(User, SignonKey, lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("SignonPos=")})
        << "an empty default creates the key with an empty value";
}

TEST(Registry, ReadValuesListsTheKeysOwnValuesAfterWhatTheListHeld) {
    RegistrySandbox sandbox;
    // The entry already in the list shows that the routine appends and does not clear.
    QStringList missing{QStringLiteral("kept")};
    ReadRegistryValues(User, SignonKey, missing);
    EXPECT_EQ(missing, (QStringList{QStringLiteral("kept"), QString()}))
        << "a missing key gives exactly one empty line";

    // Written with SignonSiz first, but expected back with SignonPos first: the list comes in
    // order of name, not of writing.
    WriteRegistryString(User, SignonKey, QStringLiteral("SignonSiz"), QStringLiteral("640^480"));
    WriteRegistryString(User, SignonKey, QStringLiteral("SignonPos"), QStringLiteral("10^20"));
    // Lies in a key below SignonKey and must not appear in that key's own list.
    WriteRegistryString(User, SignonKey + QStringLiteral("\\Sub"), QStringLiteral("Inner"),
                        QStringLiteral("x"));
    QStringList lines{QStringLiteral("kept")};
    ReadRegistryValues(User, SignonKey, lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("kept"), QStringLiteral("SignonPos=10^20"),
                                  QStringLiteral("SignonSiz=640^480")}));
}

TEST(Registry, EachSandboxIsATreeOfItsOwn) {
    // Kept outside the scope, so that the path can still be checked once the sandbox is gone.
    QString firstPath;
    {
        RegistrySandbox first;
        firstPath = first.Path();
        WriteRegistryString(Machine, LinkorKey, QStringLiteral("Server"), QStringLiteral("one"));
        EXPECT_EQ(RegistryDirectory(), firstPath);
        EXPECT_TRUE(QFileInfo::exists(QDir(firstPath).filePath("HKEY_LOCAL_MACHINE.ini")));
        {
            // While this sandbox lives it hides the first one, so the value "one" cannot be seen
            // and writing "two" must not replace it.
            RegistrySandbox second;
            EXPECT_NE(RegistryDirectory(), firstPath);
            EXPECT_TRUE(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")).isEmpty());
            WriteRegistryString(Machine, LinkorKey, QStringLiteral("Server"),
                                QStringLiteral("two"));
        }
        // The inner sandbox has ended, and its end must bring back the directory that was in force
        // before it, with the value still in it.
        EXPECT_EQ(RegistryDirectory(), firstPath) << "the previous tree comes back";
        EXPECT_EQ(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")),
                  QStringLiteral("one"));
    }
    EXPECT_FALSE(QFileInfo::exists(firstPath)) << "a sandbox leaves nothing behind";
    EXPECT_TRUE(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")).isEmpty());
}

TEST(Registry, ATreeWhoseDirectoryCannotBeMadeIsPassedOverSilently) {
    RegistrySandbox sandbox;
    // A file where the directory should be stops even a privileged user.
    const QString blocker = QDir(sandbox.Path()).filePath(QStringLiteral("blocker"));
    // An empty file is enough; opening it for writing creates it.
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The path leads through the file, as in blocker/registry, so no directory can be made there.
    // Being declared after the sandbox, the override is undone first, while the sandbox's
    // directory is still the right one to go back to.
    RegistryDirectoryOverride blocked(QDir(blocker).filePath(QStringLiteral("registry")));
    ExpectUnwritableTreeIsPassedOver();
    EXPECT_TRUE(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")).isEmpty());
}

// Makes a directory and one file in it read-only until the end of the scope,
// so that the sandbox can still be removed when a check fails.
class ReadOnlyScope {
  public:
    // The file's permission stops writing in place, and the directory's stops making or replacing
    // files. The directory keeps its execute permission, without which the file could not be
    // opened even for reading.
    ReadOnlyScope(const QString& directory, const QString& file)
        : directory_(directory), file_(file) {
        QFile::setPermissions(file_, QFileDevice::ReadOwner);
        QFile::setPermissions(directory_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~ReadOnlyScope() {
        // The directory must be writable again before entries in it can be removed.
        QFile::setPermissions(
            directory_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    ReadOnlyScope(const ReadOnlyScope&) = delete;
    ReadOnlyScope& operator=(const ReadOnlyScope&) = delete;

  private:
    QString directory_;
    QString file_;
};

TEST(Registry, AReadOnlyTreeIsPassedOverSilently) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "running as root: file permissions do not stop root from writing";
    }
    RegistrySandbox sandbox;
    // Written while the tree can still be changed, so that there is a value for the refused write
    // and the refused delete to leave alone.
    WriteRegistryString(Machine, LinkorKey, QStringLiteral("Server"), QStringLiteral("kept"));
    const QString tree = QDir(sandbox.Path()).filePath(QStringLiteral("HKEY_LOCAL_MACHINE.ini"));
    // Declared after the sandbox and so destroyed before it: the permissions are back when the
    // sandbox removes its directory.
    const ReadOnlyScope readOnly(sandbox.Path(), tree);

    EXPECT_NO_THROW(WriteRegistryString(Machine, LinkorKey, QStringLiteral("Server"),
                                        QStringLiteral("changed")));
    EXPECT_NO_THROW(DeleteRegistryValue(Machine, LinkorKey, QStringLiteral("Server")));
    // The user root has no file yet, so this write would have to create one in the read-only
    // directory, a different obstacle from the read-only file above.
    EXPECT_NO_THROW(
        WriteRegistryString(User, SignonKey, QStringLiteral("SignonPos"), QStringLiteral("1^2")));
    // Fails if a refused change were kept in memory and served to later reads.
    EXPECT_EQ(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")),
              QStringLiteral("kept"))
        << "a refused write must not show in later reads";
    EXPECT_TRUE(ReadRegistryString(User, SignonKey, QStringLiteral("SignonPos")).isEmpty());
    EXPECT_EQ(ReadRegistryStringOrDefault(Machine, LinkorKey, QStringLiteral("ListenerPort"),
                                          QStringLiteral("9200")),
              QStringLiteral("9200"));
    // The default was handed out above but could not be stored, so a plain read still finds
    // nothing.
    EXPECT_TRUE(ReadRegistryString(Machine, LinkorKey, QStringLiteral("ListenerPort")).isEmpty());
}

}  // namespace
