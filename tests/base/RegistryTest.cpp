/*
 * Runs the registry string routines against throwaway trees and checks what reads, writes,
 * deletions, listings and reads with a default give back. The tree in force is state shared by the
 * whole process, so a test sets up a RegistrySandbox before its first write. Objects that bend the
 * surroundings further, by another directory or by read-only permissions, are declared after the
 * sandbox so that they are undone before it goes. Off Windows the checks also open the .ini files
 * behind the trees; on Windows they look at the real keys instead.
 */
#include <gtest/gtest.h>

#include <algorithm>

#ifdef _WIN32
#include <windows.h>

#include <string>
#else
#include <unistd.h>
#endif
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "linkor/base/MFunStr.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RegistrySandbox.h"

namespace {

// The two keys are siblings under one parent, which lets a test show that a value written to one
// is not found in the other. Each doubled backslash is a single separator at run time.
const QString LinkorKey = QStringLiteral("Software\\Mervo\\Linkor");
const QString SignonKey = QStringLiteral("Software\\Mervo\\Signon");
constexpr RegistryRoot Machine = RegistryRoot::LocalMachine;
constexpr RegistryRoot User = RegistryRoot::CurrentUser;

// For the file trees, which the registry stands in for off Windows.
#ifndef _WIN32
QByteArray FileBytes(const QString& path) {
    // A file that cannot be opened gives the same empty bytes as an empty file, so a caller cannot
    // tell the two apart.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points the registry at another directory for the lifetime of the object.
class RegistryDirectoryOverride {
  public:
    explicit RegistryDirectoryOverride(const QString& directory)
        : previous_(qgetenv(RegistryDirectoryVariable)) {
        // The initializer list has already saved the old value by now; saving it after this line
        // would store the new directory as the one to go back to.
        qputenv(RegistryDirectoryVariable, directory.toLocal8Bit());
    }
    // Declared after a sandbox, the object is destroyed before it, so the saved value is in place
    // again when the sandbox cleans up.
    ~RegistryDirectoryOverride() { qputenv(RegistryDirectoryVariable, previous_); }
    // A copy would write the saved value back a second time, possibly while another override is in
    // force, so copying is ruled out.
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
    // The caller still gets its default even though the attempt to store it fails.
    EXPECT_EQ(ReadRegistryStringOrDefault(Machine, LinkorKey, QStringLiteral("ListenerPort"),
                                          QStringLiteral("9200")),
              QStringLiteral("9200"));
    QStringList values;
    ReadRegistryValues(Machine, LinkorKey, values);
    // A single empty line is what a missing key lists. Had the refused write or the default been
    // kept in memory, "Server=host" or "ListenerPort=9200" would show here.
    EXPECT_EQ(values, QStringList{QString()});
}
#endif

// After one value is written, each further lookup differs from it in one part: the value name, the
// key, the root, and last the parent key in place of the key itself.
TEST(Registry, MissingKeysAndValuesReadAsEmpty) {
    RegistrySandbox sandbox;
    EXPECT_TRUE(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")).isEmpty());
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
    // These hold characters with a meaning of their own in .ini text or in QSettings: commas,
    // semicolons, quotes, backslashes, outer spaces, line breaks, "=", "#", brackets and the "@"
    // forms. The "\\0" pieces are a backslash and a digit, not NUL characters.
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
    // Every value goes to the same name, so the loop also shows that a rewrite replaces the
    // earlier text completely, whether the new one is longer or shorter.
    for (const QString& value : values) {
        WriteRegistryString(User, SignonKey, QStringLiteral("Value"), value);
        EXPECT_EQ(ReadRegistryString(User, SignonKey, QStringLiteral("Value")), value);
    }
    // ReadRegistryString gives an empty string for a missing value as well as for an empty one, so
    // the listing is used to show that the value exists.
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
    // Deleting a name that was never written must pass quietly and leave the neighbouring value
    // alone.
    DeleteRegistryValue(Machine, LinkorKey, QStringLiteral("NeverWritten"));
    EXPECT_TRUE(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")).isEmpty());
    EXPECT_EQ(ReadRegistryString(Machine, LinkorKey, QStringLiteral("ListenerPort")),
              QStringLiteral("9200"));
}

TEST(Registry, ReadOrDefaultStoresTheDefaultOnlyWhenEmpty) {
    RegistrySandbox sandbox;
    EXPECT_EQ(ReadRegistryStringOrDefault(Machine, LinkorKey, QStringLiteral("ClearParameters"),
                                          QStringLiteral("1")),
              QStringLiteral("1"));
    // The plain read has no default to fall back on, so "1" here proves that the call above stored
    // it and did not merely return it.
    EXPECT_EQ(ReadRegistryString(Machine, LinkorKey, QStringLiteral("ClearParameters")),
              QStringLiteral("1"));

    // "0" is a value like any other: it is not empty, so the default "1" must not take its place.
    WriteRegistryString(Machine, LinkorKey, QStringLiteral("ClearResults"), QStringLiteral("0"));
#ifndef _WIN32
    // Both the bytes and the modification time are noted, because rewriting the same content would
    // leave the bytes equal and could show in the time alone.
    const QString tree = QDir(sandbox.Path()).filePath(QStringLiteral("HKEY_LOCAL_MACHINE.ini"));
    const QByteArray before = FileBytes(tree);
    const QDateTime modified = QFileInfo(tree).lastModified();
#endif
    EXPECT_EQ(ReadRegistryStringOrDefault(Machine, LinkorKey, QStringLiteral("ClearResults"),
                                          QStringLiteral("1")),
              QStringLiteral("0"));
#ifndef _WIN32
    EXPECT_EQ(FileBytes(tree), before);
    EXPECT_EQ(QFileInfo(tree).lastModified(), modified) << "a stored value writes nothing";
#endif

    // A null string is stored as an empty value, which the next call must treat like a missing one
    // and answer with "x".
    WriteRegistryString(Machine, LinkorKey, QStringLiteral("Blank"), QString());
    EXPECT_EQ(ReadRegistryStringOrDefault(Machine, LinkorKey, QStringLiteral("Blank"),
                                          QStringLiteral("x")),
              QStringLiteral("x"))
        << "an empty stored value counts as missing";

    // The result is empty whether or not anything was stored, so the listing below has to decide:
    // a key that is still missing would give one empty line, the stored default gives
    // "SignonPos=".
    EXPECT_TRUE(ReadRegistryStringOrDefault(User, SignonKey, QStringLiteral("SignonPos"), QString())
                    .isEmpty());
    QStringList lines;
    ReadRegistryValues(User, SignonKey, lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("SignonPos=")})
        << "an empty default creates the key with an empty value";
}

// Windows lists a key's values in the order written; Wine's registry keeps
// them sorted by name.
bool RegistryKeepsWrittenOrder() {
#ifdef _WIN32
    // Wine's ntdll exports wine_get_version and the one in Windows does not, so a null address
    // means that the order of writing is kept.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
#else
    return true;
#endif
}

TEST(Registry, ReadValuesListsTheKeysOwnValuesAfterWhatTheListHeld) {
    RegistrySandbox sandbox;
    // The list is not empty beforehand, to show that reading appends: the missing key adds its one
    // empty line after "kept".
    QStringList missing{QStringLiteral("kept")};
    ReadRegistryValues(User, SignonKey, missing);
    EXPECT_EQ(missing, (QStringList{QStringLiteral("kept"), QString()}))
        << "a missing key gives exactly one empty line";

    // SignonSiz is written before SignonPos, the reverse of their order by name, so a listing
    // sorted by name would not pass as one in written order.
    WriteRegistryString(User, SignonKey, QStringLiteral("SignonSiz"), QStringLiteral("640^480"));
    WriteRegistryString(User, SignonKey, QStringLiteral("SignonPos"), QStringLiteral("10^20"));
    // This value sits one key lower. Neither it nor the name of the subkey may turn up in the
    // parent's list.
    WriteRegistryString(User, SignonKey + QStringLiteral("\\Sub"), QStringLiteral("Inner"),
                        QStringLiteral("x"));
    QStringList lines{QStringLiteral("kept")};
    ReadRegistryValues(User, SignonKey, lines);
    QStringList expected{QStringLiteral("kept"), QStringLiteral("SignonSiz=640^480"),
                         QStringLiteral("SignonPos=10^20")};
    // With a registry that sorts by name, both lists are sorted so that content alone is compared.
    // Sorting starts at the second element, so "kept" must still come first.
    if (!RegistryKeepsWrittenOrder()) {
        std::sort(lines.begin() + 1, lines.end());
        std::sort(expected.begin() + 1, expected.end());
    }
    EXPECT_EQ(lines, expected) << "values list in the order they were first written";
}

TEST(Registry, ValuesKeepTheOrderInWhichTheyWereWrittenWhateverTheirNames) {
    if (!RegistryKeepsWrittenOrder()) {
        GTEST_SKIP() << "this registry lists values by name";
    }
    RegistrySandbox sandbox;
    const QString iam = QStringLiteral("Software\\Mervo\\Common\\IAM");
    WriteRegistryString(Machine, iam, QStringLiteral("Zulu"), QStringLiteral("https://first/"));
    WriteRegistryString(Machine, iam, QStringLiteral("Alpha"), QStringLiteral("https://second/"));
    // Rewriting Zulu must change its text in place: the list stays Zulu, Alpha and does not become
    // Alpha, Zulu.
    WriteRegistryString(Machine, iam, QStringLiteral("Zulu"), QStringLiteral("https://changed/"));
    QStringList lines;
    ReadRegistryValues(Machine, iam, lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Zulu=https://changed/"),
                                  QStringLiteral("Alpha=https://second/")}))
        << "a rewritten value keeps its place";
    // Deleting gives up the place in the order. Written again, Zulu counts as new and comes after
    // Alpha.
    DeleteRegistryValue(Machine, iam, QStringLiteral("Zulu"));
    WriteRegistryString(Machine, iam, QStringLiteral("Zulu"), QStringLiteral("https://again/"));
    // ReadRegistryValues appends, so without this the two earlier lines would still stand in
    // front.
    lines.clear();
    ReadRegistryValues(Machine, iam, lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Alpha=https://second/"),
                                  QStringLiteral("Zulu=https://again/")}));
}

#ifndef _WIN32
TEST(Registry, AHandWrittenTreeIsReadInTheOrderOfItsLines) {
    RegistrySandbox sandbox;
    QFile file(QDir(sandbox.Path()).filePath(QStringLiteral("HKEY_LOCAL_MACHINE.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text mixes what a person may type: a comment, a blank line, both kinds of line ending,
    // and section names with backslashes or with slashes. "[Software/Mervo/Linkor]" must match the
    // key written with backslashes, and the "\r" must not become part of "host.example".
    file.write(
        "# machine settings\n"
        "[Software\\Mervo\\Common\\IAM]\n"
        "Service=https://sts.example:9301/STS/RequestSecurityToken\n"
        "Backup=https://backup.example/\n"
        "\n"
        "[Software/Mervo/Linkor]\r\n"
        "Server=host.example\r\n");
    // Closing flushes the text to disk before the routines open the same file by its path.
    file.close();
    QStringList lines;
    ReadRegistryValues(Machine, QStringLiteral("Software\\Mervo\\Common\\IAM"), lines);
    EXPECT_EQ(
        lines,
        (QStringList{QStringLiteral("Service=https://sts.example:9301/STS/RequestSecurityToken"),
                     QStringLiteral("Backup=https://backup.example/")}));
    EXPECT_EQ(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")),
              QStringLiteral("host.example"));
}

// The machine tree in a directory of its own, as on a real computer, with the
// user's directory beside it.
class MachineAndUserTrees : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(machine_.isValid());
        previous_ = qgetenv(MachineRegistryDirectoryVariable);
        // From here on the machine root is made up of two directories, this one and the sandbox's,
        // and the tests check which of them a value is written to and read from.
        qputenv(MachineRegistryDirectoryVariable, machine_.path().toLocal8Bit());
    }
    // This runs before the members are destroyed, so the variable no longer names the temporary
    // directory when that is removed.
    void TearDown() override { qputenv(MachineRegistryDirectoryVariable, previous_); }

    // The trees use the same file names in both directories, so a test picks the side by choosing
    // between this helper and the next.
    QString MachineFile(const char* name) const { return QDir(machine_.path()).filePath(name); }
    QString UserFile(const char* name) const { return QDir(sandbox_.Path()).filePath(name); }

    RegistrySandbox sandbox_;
    QTemporaryDir machine_;
    QByteArray previous_;
};

TEST_F(MachineAndUserTrees, AUserOverridesOnlyTheValuesAUserMaySet) {
    // Server is a value that users may set for themselves, so it lands in the user's file although
    // the root given is the machine's.
    WriteRegistryString(Machine, LinkorKey, QStringLiteral("Server"), QStringLiteral("machine"));
    ASSERT_TRUE(QFileInfo::exists(UserFile("HKEY_LOCAL_MACHINE.ini")))
        << "the user's own server goes to the user's tree";
    EXPECT_FALSE(QFileInfo::exists(MachineFile("HKEY_LOCAL_MACHINE.ini")));

    // What the administrator wrote in the machine tree.
    QFile file(MachineFile("HKEY_LOCAL_MACHINE.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // No Server is written here, so the "machine" read back further down can only come from the
    // user's file.
    file.write(
        "[Software\\Mervo\\Linkor]\nListenerPort=9300\nAnsiCodePage=windows-1252\n"
        "[Software\\Mervo\\Common\\IAM]\nService=https://sts.corp/\n");
    file.close();
    // A user who tries to point the token service elsewhere.
    QFile own(UserFile("HKEY_LOCAL_MACHINE.ini"));
    // Appending keeps the Server entry that is already in the file. The Linkor section then stands
    // in it twice, and both parts belong to the same key.
    ASSERT_TRUE(own.open(QIODevice::Append));
    own.write(
        "[Software\\Mervo\\Common\\IAM]\nService=https://evil/\n"
        "[Software\\Mervo\\Linkor]\nAnsiCodePage=koi8-r\n");
    own.close();

    EXPECT_EQ(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")),
              QStringLiteral("machine"));
    EXPECT_EQ(ReadRegistryString(Machine, LinkorKey, QStringLiteral("ListenerPort")),
              QStringLiteral("9300"))
        << "a value the user has not set comes from the machine";
    // Both files set this value, with different text, so the result tells which one was used: the
    // machine's wins over the user's koi8-r.
    EXPECT_EQ(ReadRegistryString(Machine, LinkorKey, QStringLiteral("AnsiCodePage")),
              QStringLiteral("windows-1252"));
    EXPECT_EQ(ReadRegistryString(Machine, QStringLiteral("Software\\Mervo\\Common\\IAM"),
                                 QStringLiteral("Service")),
              QStringLiteral("https://sts.corp/"));
    QStringList lines;
    ReadRegistryValues(Machine, QStringLiteral("Software\\Mervo\\Common\\IAM"), lines);
    // One line and no more: the user's Service must neither replace the machine's nor be listed
    // beside it.
    EXPECT_EQ(lines, QStringList{QStringLiteral("Service=https://sts.corp/")});
    lines.clear();
    ReadRegistryValues(Machine, LinkorKey, lines);
    // The merged listing gives the machine's values first, in file order, and then the Server that
    // the user's tree adds.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("ListenerPort=9300"),
                                  QStringLiteral("AnsiCodePage=windows-1252"),
                                  QStringLiteral("Server=machine")}));

    // The expected text depends on the effective user: a write by root takes effect, while for
    // another account the old value stays and no exception is raised.
    WriteRegistryString(Machine, LinkorKey, QStringLiteral("AnsiCodePage"), QStringLiteral("x"));
    EXPECT_EQ(ReadRegistryString(Machine, LinkorKey, QStringLiteral("AnsiCodePage")),
              geteuid() == 0 ? QStringLiteral("x") : QStringLiteral("windows-1252"))
        << "other machine values are written to the machine tree, which users cannot write";
}

TEST_F(MachineAndUserTrees, TheBindingSecretSitsInATreeOnlyOwnerAndGroupMayRead) {
    const QString secret = QStringLiteral("IdentityBindingSecret");
    WriteRegistryString(Machine, LinkorKey, QStringLiteral("ListenerPort"), QStringLiteral("1"));
    WriteRegistryString(Machine, LinkorKey, secret, QStringLiteral("enciphered"));
    // This value has a file of its own beside the ordinary machine tree, so that its permissions
    // can be narrower than those of the other settings.
    const QString tree = MachineFile("HKEY_LOCAL_MACHINE.protected.ini");
    ASSERT_TRUE(QFileInfo::exists(tree));
    // Qt also reports the rights of the current user, which vary with the account running the
    // test, so they are masked out. What remains must be mode 0640: the owner reads and writes,
    // the group reads, others get nothing.
    EXPECT_EQ(QFile::permissions(tree) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_FALSE(FileBytes(UserFile("HKEY_LOCAL_MACHINE.ini")).contains("enciphered"));
    // A reader uses the ordinary key and name and need not know which file holds the value.
    EXPECT_EQ(ReadRegistryString(Machine, LinkorKey, secret), QStringLiteral("enciphered"));

    // A secret dropped in the user's tree is not taken.
    QFile own(UserFile("HKEY_LOCAL_MACHINE.ini"));
    ASSERT_TRUE(own.open(QIODevice::Append));
    own.write("[Software\\Mervo\\Linkor]\nIdentityBindingSecret=mine\n");
    own.close();
    // The user's file now offers "mine" under the same key and name, and the answer must not
    // change.
    EXPECT_EQ(ReadRegistryString(Machine, LinkorKey, secret), QStringLiteral("enciphered"));
}

#endif

TEST(Registry, EachSandboxIsATreeOfItsOwn) {
    // Kept outside the block so that the directory can still be looked for once its sandbox is
    // gone.
    QString firstPath;
    {
        RegistrySandbox first;
        firstPath = first.Path();
        WriteRegistryString(Machine, LinkorKey, QStringLiteral("Server"), QStringLiteral("one"));
        EXPECT_EQ(RegistryDirectory(), firstPath);
#ifndef _WIN32
        EXPECT_TRUE(QFileInfo::exists(QDir(firstPath).filePath("HKEY_LOCAL_MACHINE.ini")));
#endif
        {
            // While two sandboxes are alive the inner one is in force, and it starts empty even
            // though the outer one holds the same value name.
            RegistrySandbox second;
            EXPECT_NE(RegistryDirectory(), firstPath);
            EXPECT_TRUE(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")).isEmpty());
            WriteRegistryString(Machine, LinkorKey, QStringLiteral("Server"),
                                QStringLiteral("two"));
        }
        EXPECT_EQ(RegistryDirectory(), firstPath) << "the previous tree comes back";
        // "one" shows that neither the write of "two" nor the removal of the inner sandbox reached
        // the outer tree.
        EXPECT_EQ(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")),
                  QStringLiteral("one"));
    }
    EXPECT_FALSE(QFileInfo::exists(firstPath)) << "a sandbox leaves nothing behind";
    EXPECT_TRUE(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")).isEmpty());
}

#ifndef _WIN32
TEST(Registry, ATreeWhoseDirectoryCannotBeMadeIsPassedOverSilently) {
    RegistrySandbox sandbox;
    // A file where the directory should be stops even a privileged user.
    const QString blocker = QDir(sandbox.Path()).filePath(QStringLiteral("blocker"));
    // With a plain file named "blocker", the path "blocker/registry" can be neither created nor
    // opened, whatever the rights of the account.
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    RegistryDirectoryOverride blocked(QDir(blocker).filePath(QStringLiteral("registry")));
    ExpectUnwritableTreeIsPassedOver();
    // The helper wrote Server and then deleted it; neither step may leave anything that a later
    // read picks up.
    EXPECT_TRUE(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")).isEmpty());
}

// Makes a directory and one file in it read-only until the end of the scope,
// so that the sandbox can still be removed when a check fails.
class ReadOnlyScope {
  public:
    // Both are needed: a writer that creates a new file and renames it over the old one needs
    // rights on the directory, not on the file. The directory keeps its execute bit so that files
    // in it can still be opened for reading.
    ReadOnlyScope(const QString& directory, const QString& file)
        : directory_(directory), file_(file) {
        QFile::setPermissions(file_, QFileDevice::ReadOwner);
        QFile::setPermissions(directory_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // The directory must be writable again before the sandbox removes its contents, since deleting
    // an entry takes write permission on the directory holding it.
    ~ReadOnlyScope() {
        QFile::setPermissions(
            directory_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The end of a copy would lift the protection while the original is still in scope.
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
    // Written while the tree can still be changed, so that there is a file to protect and a value
    // whose survival can be checked.
    WriteRegistryString(Machine, LinkorKey, QStringLiteral("Server"), QStringLiteral("kept"));
    const QString tree = QDir(sandbox.Path()).filePath(QStringLiteral("HKEY_LOCAL_MACHINE.ini"));
    const ReadOnlyScope readOnly(sandbox.Path(), tree);

    EXPECT_NO_THROW(WriteRegistryString(Machine, LinkorKey, QStringLiteral("Server"),
                                        QStringLiteral("changed")));
    EXPECT_NO_THROW(DeleteRegistryValue(Machine, LinkorKey, QStringLiteral("Server")));
    // Nothing has been written to the user's tree yet, so this write would have to start it in a
    // directory that takes no new files, a different failure from changing an existing one.
    EXPECT_NO_THROW(
        WriteRegistryString(User, SignonKey, QStringLiteral("SignonPos"), QStringLiteral("1^2")));
    // One read covers both refused steps: "changed" would betray the write, an empty string the
    // deletion.
    EXPECT_EQ(ReadRegistryString(Machine, LinkorKey, QStringLiteral("Server")),
              QStringLiteral("kept"))
        << "a refused write must not show in later reads";
    EXPECT_TRUE(ReadRegistryString(User, SignonKey, QStringLiteral("SignonPos")).isEmpty());
    EXPECT_EQ(ReadRegistryStringOrDefault(Machine, LinkorKey, QStringLiteral("ListenerPort"),
                                          QStringLiteral("9200")),
              QStringLiteral("9200"));
    // The default was returned above but could not be stored, so a plain read must still find
    // nothing.
    EXPECT_TRUE(ReadRegistryString(Machine, LinkorKey, QStringLiteral("ListenerPort")).isEmpty());
}

#else

TEST(Registry, ASandboxKeepsEveryTreeUnderAKeyOfItsOwnAndRemovesIt) {
    QString key;
    {
        RegistrySandbox sandbox;
        key = SandboxRegistryKey();
        ASSERT_FALSE(key.isEmpty());
        WriteRegistryString(Machine, LinkorKey, QStringLiteral("Server"), QStringLiteral("here"));
        WriteRegistryString(User, SignonKey, QStringLiteral("SignonPos"), QStringLiteral("1^2"));
        HKEY opened = nullptr;
        // Even the machine root lies under HKEY_CURRENT_USER here: the path is the sandbox key,
        // then HKEY_LOCAL_MACHINE as an ordinary key name, then Software\Mervo\Linkor.
        const std::wstring machine =
            (key + QStringLiteral("\\HKEY_LOCAL_MACHINE\\") + LinkorKey).toStdWString();
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, machine.c_str(), 0, KEY_READ, &opened),
                  ERROR_SUCCESS);
        RegCloseKey(opened);
        const std::wstring real = LinkorKey.toStdWString();
        DWORD bytes = 0;
        // Without a data buffer the call only asks for the size, which is enough to learn whether
        // the value exists. The check therefore expects a computer that has no Server value of its
        // own under this key.
        EXPECT_NE(RegGetValueW(HKEY_LOCAL_MACHINE, real.c_str(), L"Server", RRF_RT_REG_SZ, nullptr,
                               nullptr, &bytes),
                  ERROR_SUCCESS)
            << "the real machine tree was written";
    }
    HKEY left = nullptr;
    const std::wstring path = key.toStdWString();
    // The key name was copied out of the block above, because by now the sandbox that owned it has
    // been destroyed.
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &left), ERROR_SUCCESS)
        << "a sandbox leaves nothing behind";
}

#endif

}  // namespace
