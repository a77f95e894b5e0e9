// The secure-connection options as the command line gives them.
#include <gtest/gtest.h>

#include "linkor/client/SecureOptions.h"
#include "linkor/client/Trpcl.h"
#include "tests/support/RegistrySandbox.h"

namespace {

// What the component should hold after one read. An empty string means the option was not given,
// so each row also shows that an argument for one field leaves the others alone.
struct Expected {
    TSecure secure;
    QString port;
    QString user;
    QString password;
    bool hide;
};

// Each row is one command line read into a fresh component. In the stopping row SSHUSER=a is
// taken, the empty argument ends the scan, and PLINK after it is not reached, so the choice
// remains secureNone. The last row starts with the long s, whose Unicode upper case is a plain S:
// full upper-casing would turn it into SSH and choose secureAttachmate.
TEST(SecureOptions, CommandLineCases) {
    const struct {
        const char* name;
        // Set before the read, as an application would. The arguments choose only while this is
        // secureNone, which is also why the first of two choices wins, while for values such as
        // SSHUSER= the last one does.
        TSecure preset;
        QStringList arguments;
        Expected expected;
    } cases[] = {
        {"ssh before PLINK: the first wins",
         TSecure::secureNone,
         {"ssh", "PLINK"},
         {TSecure::secureAttachmate, "", "", "", false}},
        {"plink before SSH",
         TSecure::secureNone,
         {"plink", "SSH"},
         {TSecure::securePlink, "", "", "", false}},
        {"the application's choice stays",
         TSecure::securePlink,
         {"ssh"},
         {TSecure::securePlink, "", "", "", false}},
        {"the application's other choice stays",
         TSecure::secureAttachmate,
         {"PLINK"},
         {TSecure::secureAttachmate, "", "", "", false}},
        {"sshport= in any case",
         TSecure::secureNone,
         {"sshport=7000"},
         {TSecure::secureNone, "7000", "", "", false}},
        {"the port is taken upper-cased",
         TSecure::secureNone,
         {"SSHPORT=7000x"},
         {TSecure::secureNone, "7000X", "", "", false}},
        {"the user as typed",
         TSecure::secureNone,
         {"SSHUSER=MixedCase.User"},
         {TSecure::secureNone, "", "MixedCase.User", "", false}},
        {"the password as typed",
         TSecure::secureNone,
         {"sshpw=PassWord-9"},
         {TSecure::secureNone, "", "", "PassWord-9", false}},
        {"SSHPWX= is no option",
         TSecure::secureNone,
         {"SSHPWX=secret"},
         {TSecure::secureNone, "", "", "", false}},
        {"SSHHIDE whole only",
         TSecure::secureNone,
         {"SSHHIDEX", "sshhide"},
         {TSecure::secureNone, "", "", "", true}},
        {"SSHHIDE with more is nothing",
         TSecure::secureNone,
         {"SSHHIDEX"},
         {TSecure::secureNone, "", "", "", false}},
        {"PLINK must match whole",
         TSecure::secureNone,
         {"PLINKS", "xSSH"},
         {TSecure::secureNone, "", "", "", false}},
        {"the scan stops at an empty argument",
         TSecure::secureNone,
         {"SSHUSER=a", "", "PLINK"},
         {TSecure::secureNone, "", "a", "", false}},
        {"a later value replaces an earlier",
         TSecure::secureNone,
         {"SSHUSER=first", "SSHUSER=second"},
         {TSecure::secureNone, "", "second", "", false}},
        {"only a to z are raised",
         TSecure::secureNone,
         {"ſsh"},
         {TSecure::secureNone, "", "", "", false}},
    };
    // Declared ahead of the components, so it is in place before the first is built and outlasts
    // the last.
    RegistrySandbox registry;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SSHHide and the values stay in a component from read to read, so one shared by the rows
        // would carry results from one into the next.
        TRPCLinkor component;
        component.SetUseSecureConnection(c.preset);
        ReadSecureOptions(component, c.arguments);
        EXPECT_EQ(component.UseSecureConnection(), c.expected.secure);
        EXPECT_EQ(component.SSHport(), c.expected.port);
        EXPECT_EQ(component.SSHUser(), c.expected.user);
        EXPECT_EQ(component.SSHpw(), c.expected.password);
        EXPECT_EQ(component.SSHHide(), c.expected.hide);
    }
}

// Values read replace the application's at every read; SSHHIDE once read stays.
TEST(SecureOptions, ValuesReplaceTheApplicationsAndHideStays) {
    RegistrySandbox registry;
    TRPCLinkor component;
    component.SetSSHUser(QStringLiteral("app-user"));
    // No argument below names a port, so this value must survive the read that replaces the user.
    component.SetSSHport(QStringLiteral("1"));
    ReadSecureOptions(component, {QStringLiteral("SSHUSER=cmd-user"), QStringLiteral("SSHHIDE")});
    EXPECT_EQ(component.SSHUser(), QStringLiteral("cmd-user"));
    EXPECT_EQ(component.SSHport(), QStringLiteral("1"));
    // A read that finds nothing resets nothing: both the flag and the user from the read before
    // are still there.
    ReadSecureOptions(component, {});
    EXPECT_TRUE(component.SSHHide());
    EXPECT_EQ(component.SSHUser(), QStringLiteral("cmd-user"));
}

// Without a list of its own the component reads the program's command line,
// and a list handed to it is read in its place.
TEST(SecureOptions, TheProgramsArgumentsUnlessAListIsHanded) {
    RegistrySandbox registry;
    TRPCLinkor component;
    ReadSecureOptions(component);
    // Holds as long as the test program itself is not started with SSH or PLINK among its
    // arguments.
    EXPECT_EQ(component.UseSecureConnection(), TSecure::secureNone);
    // The list is kept in the component, so the same one-argument read now finds PLINK.
    component.SetSecureOptionArguments({QStringLiteral("PLINK")});
    ReadSecureOptions(component);
    EXPECT_EQ(component.UseSecureConnection(), TSecure::securePlink);
}

}  // namespace
