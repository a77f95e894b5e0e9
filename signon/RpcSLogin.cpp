#include "linkor/signon/RpcSLogin.h"

#include "linkor/base/AnsiCodePage.h"
#include "linkor/base/MFunStr.h"
#include "linkor/client/CallSteps.h"
#include "linkor/client/SharedContext.h"
#include "linkor/client/Trpcl.h"
#include "linkor/signon/AwaitedFederatedToken.h"
#include "linkor/signon/DivisionSelection.h"
#include "linkor/signon/FederatedTokenSource.h"
#include "linkor/signon/SignOnSteps.h"
#include "linkor/signon/SignonCalls.h"
#include "linkor/signon/SignonNotification.h"
#include "linkor/signon/SignonUserInterface.h"
#include "linkor/signon/SignonWindowLogic.h"
#include "linkor/util/ZQRHash.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/ServerProcedures.h"
#include "linkor/wire/Wsockc.h"

#ifdef _WIN32
// windows.h first: sddl.h leans on its declarations.
#include <windows.h>

#include <sddl.h>
#else
#include <unistd.h>
#endif

using SignonCalls::CallWithLiterals;
using SignonCalls::Line;
using SignonCalls::SetLiterals;

namespace {

const QString Accepted = QStringLiteral("1");
const QString Refused = QStringLiteral("0");
// Counted in encoded bytes, as ValidateTwoFactorToken splits the token after encoding it.
constexpr qsizetype TokenPieceLength = 200;

// The application's call state, taken before the sign-on and put back on
// every way out.
class SavedCallState {
  public:
    explicit SavedCallState(TRPCLinkor& component)
        : component_(component),
          procedure_(component.RemoteProcedure()),
          version_(component.RpcVersion()),
          clearParameters_(component.ClearParameters()),
          clearResults_(component.ClearResults()),
          kernelLogIn_(component.KernelLogIn()),
          logIn_(component.LogIn()),
          contextor_(component.Contextor()) {
        // Copied before the first call, because the roads fill the same Param() for their own
        // procedures.
        params_.Assign(component.Param());
        component.SetClearParameters(true);
        component.SetClearResults(true);
    }
    // Runs before RunSignOn throws its own error and also while an exception passes through, so
    // these settings are back in place when the caller regains control.
    ~SavedCallState() {
        component_.SetClearParameters(clearParameters_);
        component_.SetClearResults(clearResults_);
        component_.Param().Assign(params_);
        component_.SetRemoteProcedure(procedure_);
        component_.SetRpcVersion(version_);
        component_.SetKernelLogIn(kernelLogIn_);
        component_.SetLogIn(logIn_);
        // The fall-backs drop the shared context for the rest of this run
        // only: the application's stays attached, so that a user who signed
        // on by another road is handed over to it.
        component_.SetContextor(contextor_);
    }
    SavedCallState(const SavedCallState&) = delete;
    SavedCallState& operator=(const SavedCallState&) = delete;

  private:
    TRPCLinkor& component_;
    TParams params_;
    QString procedure_;
    QString version_;
    bool clearParameters_;
    bool clearResults_;
    bool kernelLogIn_;
    // Only the pointer is kept: what the roads write into the login object itself, such as DUZ,
    // mode and error text, is not rolled back.
    TMervoLogin* logIn_;
    TContextorControl* contextor_;
};

// A road that signs the user on ends the reasons of the roads before it.
CallSteps<void> RoadSignedOnSteps(TRPCLinkor& component, CallRunner& runner) {
    component.LogIn()->SetErrorText(QString());
    co_await component.ReadLinkorInfoSteps(runner);
}

void RoadSignedOn(TRPCLinkor& component) {
    BlockingCalls blocking;
    RoadSignedOnSteps(component, blocking).RunBlocking();
}

CallSteps<bool> SignOnWithoutWindowSteps(TRPCLinkor& component, CallRunner& runner);
CallSteps<bool> ValidateCodePairSteps(TRPCLinkor& component, CallRunner& runner);
CallSteps<bool> ValidateApplicationHandleSteps(TRPCLinkor& component, CallRunner& runner);
CallSteps<bool> ValidateTwoFactorTokenSteps(TRPCLinkor& component, CallRunner& runner);
CallSteps<bool> ReadDivisionListSteps(TRPCLinkor& component, CallRunner& runner);

// Lines 6 and 7 of a set-up answer.
void ReadAccountKind(TRPCLinkor& component) {
    TMervoLogin& login = *component.LogIn();
    // Reset first, so that a short answer does not leave the values of an earlier set-up call
    // standing. Eight lines are needed, since the last index read is 7.
    login.SetIsProductionAccount(false);
    login.SetDomainName(QString());
    if (component.Results().size() > 7) {
        login.SetDomainName(Line(component, 6));
        if (Line(component, 7) == Accepted) {
            login.SetIsProductionAccount(true);
        }
    }
}

// The reason of a refused validation, from lines 0, 2 and 3.
void RecordRefusal(TRPCLinkor& component, const QString& invalidText) {
    TMervoLogin& login = *component.LogIn();
    if (Line(component, 2) == Accepted) {
        login.SetErrorText(SignonFailure::ExpiredVerifyCode);
    } else if (Line(component, 0) == Refused) {
        login.SetErrorText(invalidText);
    } else {
        login.SetErrorText(Line(component, 3));
    }
}

// A server that stalled on this connection ends the sign-on at its first
// time-out: no later step or road could use the connection.
bool Stalled(TRPCLinkor& component) {
    return component.Transport().Stalled();
}

// Compares as text, not as a number: "57" sorts after "0" and passes, while "0" itself and an
// empty line do not.
bool AcceptedAsUserNumber(const QString& line0) {
    return QString::compare(line0, Refused, Qt::CaseSensitive) > 0;
}

// The answer to a validation: a user number signs the user on, with the
// division still to be chosen; anything else is a refusal.
bool TakeUserNumber(TRPCLinkor& component, const QString& invalidText) {
    const QString userNumber = Line(component, 0);
    if (AcceptedAsUserNumber(userNumber)) {
        TMervoLogin& login = *component.LogIn();
        login.SetDUZ(userNumber);
        login.SetPromptDivision(true);
        return true;
    }
    RecordRefusal(component, invalidText);
    return false;
}

CallSteps<void> ObtainFederatedTokenSteps(TRPCLinkor& component, QString& runToken,
                                          CallRunner& runner) {
    struct ApplyToken {
        TRPCLinkor& component;
        QString& runToken;
        ~ApplyToken() {
            if (!runToken.isEmpty()) {
                component.LogIn()->SetLogInHandle(component.FedoToken());
                component.LogIn()->SetMode(TLoginMode::lmFedo);
                component.SetKernelLogIn(false);
            }
        }
    } apply{component, runToken};
    // The request gives up after the component's time limit, so a token
    // service that never answers cannot hold the sign-on for ever.
    const FederatedToken token = co_await AwaitedFederatedToken(
        runner, CurrentFederatedTokenSource(), std::chrono::seconds(component.RPCTimeLimit()));
    component.SetFedoToken(token.Token);
    component.SetFedoSECID(token.SECID);
    component.SetFedoADUPN(token.ADUPN);
    component.SetFedoLogonName(token.LogonName);
    runToken = token.Token;
}

CallSteps<bool> TokenRoadSteps(TRPCLinkor& component, QString& runToken, CallRunner& runner) {
    SignonUserInterface& ui = CurrentSignonUserInterface();
    co_await ObtainFederatedTokenSteps(component, runToken, runner);
    TMervoLogin& login = *component.LogIn();
    bool signedOn = false;
    if (login.Mode() == TLoginMode::lmFedo && !component.KernelLogIn()) {
        signedOn = co_await SignOnWithoutWindowSteps(component, runner);
    }
    const bool tokenAccepted = signedOn;
    if (signedOn) {
        co_await RoadSignedOnSteps(component, runner);
        SignonNotification notification(component);
        ui.ShowSignonNotification(notification);
        ui.ForceApplicationForeground();
        if (!co_await ChooseDivisionSteps(component, runner)) {
            signedOn = false;
            component.SetKernelLogIn(false);
            login.SetErrorText(SignonFailure::FailedToSelectDivision);
        }
    }
    if (!tokenAccepted) {
        component.SetKernelLogIn(true);
        login.SetMode(TLoginMode::lmAVCodes);
        component.SetContextor(nullptr);
    }
    co_return signedOn;
}

bool WindowRoad(TRPCLinkor& component, const QString& runToken) {
    SignonUserInterface& ui = CurrentSignonUserInterface();
    SharedContextToken().clear();
    bool signedOn = false;
    {
        // Declared before the window logic and so destroyed after it: the application comes
        // forward once the logic is gone, also when an exception ends the road.
        struct BackToFront {
            SignonUserInterface& ui;
            ~BackToFront() { ui.ForceApplicationForeground(); }
        } backToFront{ui};
        SignonWindowLogic window(component, ui);
        if (PrepareSignOnWindow(window)) {
            ui.ShowSignonWindow(window);
            // Any other tag counts as not signed on, and the division step is then skipped.
            signedOn = window.Tag() == 1;
        } else {
            // The server declared the user signed on without the window.
            signedOn = true;
        }
        if (signedOn) {
            RoadSignedOn(component);
            if (!ChooseDivision(component)) {
                signedOn = false;
                component.LogIn()->SetErrorText(SignonFailure::FailedToSelectDivision);
            }
        }
    }
    // The binding carries a secret; the server binds only a signed-on user,
    // so it goes out only on a connection where the window signed one on.
    if (signedOn && !runToken.isEmpty() && !component.LogIn()->IsProductionAccount() &&
        !Stalled(component)) {
        // Reached when a token was obtained but did not sign the user on, and the window then did.
        // Production accounts are left out.
        BindFederatedIdentity(component);
    }
    return signedOn;
}

// One value for the whole process, shared by all components.
SignOnRoad& LastRoad() {
    static SignOnRoad road = SignOnRoad::None;
    return road;
}

}  // namespace

SignOnRoad LastSignOnRoad() {
    return LastRoad();
}

void RunSignOn(TRPCLinkor& component) {
    BlockingCalls blocking;
    RunSignOnSteps(component, blocking).RunBlocking();
}

CallSteps<void> RunSignOnSteps(TRPCLinkor& component, CallRunner& runner) {
    bool signedOn = false;
    LastRoad() = SignOnRoad::None;
    {
        SavedCallState saved(component);
        TMervoLogin& login = *component.LogIn();
        QString runToken;

        if (!component.AccessVerifyCodes().isEmpty()) {
            const QString codes = component.AccessVerifyCodes();
            login.SetAccessCode(GetPiece(codes, QStringLiteral(";"), 1));
            login.SetVerifyCode(GetPiece(codes, QStringLiteral(";"), 2));
            login.SetMode(TLoginMode::lmAVCodes);
            component.SetKernelLogIn(false);
        }
        if (component.KernelLogIn() && component.Contextor() != nullptr) {
            SharedContextToken() = component.GetCCOWtoken(component.Contextor());
            if (!SharedContextToken().isEmpty()) {
                login.SetLogInHandle(SharedContextToken());
                login.SetMode(TLoginMode::lmAppHandle);
                component.SetKernelLogIn(false);
            }
        }
        if (!component.KernelLogIn()) {
            signedOn = co_await SignOnWithoutWindowSteps(component, runner);
            if (signedOn) {
                LastRoad() = login.Mode() == TLoginMode::lmAppHandle ? SignOnRoad::ApplicationHandle
                                                                     : SignOnRoad::CodePair;
                co_await RoadSignedOnSteps(component, runner);
            } else {
                component.SetKernelLogIn(true);
                login.SetMode(TLoginMode::lmFedo);
                component.SetContextor(nullptr);
            }
        }
        if (!signedOn && component.KernelLogIn()) {
            signedOn = co_await TokenRoadSteps(component, runToken, runner);
            LastRoad() = signedOn ? SignOnRoad::FederatedToken : LastRoad();
        }
        if (!signedOn && component.KernelLogIn()) {
            signedOn = WindowRoad(component, runToken);
            LastRoad() = signedOn ? SignOnRoad::SignonWindow : LastRoad();
        }
    }
    if (!signedOn) {
        component.Transport().NetworkDisconnect(component.Socket());
        throw MakeLinkorError(QString(), LinkorCode::SignOnNotCompleted);
    }
}

bool SignOnWithoutWindow(TRPCLinkor& component) {
    BlockingCalls blocking;
    return SignOnWithoutWindowSteps(component, blocking).RunBlocking();
}

namespace {

CallSteps<bool> SignOnWithoutWindowSteps(TRPCLinkor& component, CallRunner& runner) {
    bool outcome = false;
    try {
        TMervoLogin& login = *component.LogIn();
        SetLiterals(component, ServerProcedure::SignonSetup, {QString(), Accepted});
        co_await runner.Call(component);
        ReadAccountKind(component);
        if (component.Results().size() > 5 && Line(component, 5) == Accepted) {
            co_await ReadUserInformationSteps(component, runner);
            co_return true;
        }
        switch (login.Mode()) {
            case TLoginMode::lmFedo:
                outcome = co_await ValidateTwoFactorTokenSteps(component, runner);
                break;
            case TLoginMode::lmAVCodes:
                outcome = co_await ValidateCodePairSteps(component, runner);
                break;
            case TLoginMode::lmAppHandle:
                outcome = co_await ValidateApplicationHandleSteps(component, runner);
                break;
        }
        if (outcome && component.Contextor() == nullptr && login.Mode() != TLoginMode::lmFedo) {
            login.SetMultiDivision(co_await ReadDivisionListSteps(component, runner));
            if (!login.MultiDivision()) {
                co_return true;
            }
            if (login.PromptDivision()) {
                // The division window: the user answers it.
                outcome = ChooseDivisionFromList(login.DivList(), component);
            } else if (!login.Division().isEmpty()) {
                outcome = co_await ApplyDivisionSteps(login.Division(), component, runner);
            } else {
                login.SetErrorText(SignonFailure::NoDivisionSelected);
                outcome = false;
            }
        }
    } catch (...) {
        // A failing silent road falls back to the next one.
        if (Stalled(component)) {
            throw;
        }
    }
    co_return outcome;
}

CallSteps<bool> ValidateCodePairSteps(TRPCLinkor& component, CallRunner& runner) {
    TMervoLogin& login = *component.LogIn();
    SetLiterals(component, ServerProcedure::AvCode,
                {Encipher(login.AccessCode() + QLatin1Char(';') + login.VerifyCode())});
    co_await runner.Call(component);
    co_return TakeUserNumber(component, SignonFailure::InvalidCodes);
}

CallSteps<bool> ValidateApplicationHandleSteps(TRPCLinkor& component, CallRunner& runner) {
    TMervoLogin& login = *component.LogIn();
    SetLiterals(component, ServerProcedure::AvCode, {login.LogInHandle()});
    co_await runner.Call(component);
    const QString userNumber = Line(component, 0);
    if (!userNumber.isEmpty() && QStringLiteral("123456789").contains(userNumber.at(0))) {
        login.SetDUZ(userNumber);
        login.SetPromptDivision(false);
        co_return true;
    }
    RecordRefusal(component, SignonFailure::InvalidCodes);
    co_return false;
}

CallSteps<bool> ValidateTwoFactorTokenSteps(TRPCLinkor& component, CallRunner& runner) {
    TMervoLogin& login = *component.LogIn();
    component.SetRemoteProcedure(ServerProcedure::EssoValidate);
    TParamRecord* token = component.Param()[0];
    token->SetPType(TParamType::global);
    const AnsiCodePage& codePage = AnsiCodePage::Active();
    const QByteArray bytes = codePage.Encode(login.LogInHandle());
    for (qsizetype start = 0, k = 0; start < bytes.size(); start += TokenPieceLength, ++k) {
        token->Mult()->SetFMultiple(QString::number(k),
                                    codePage.Decode(bytes.mid(start, TokenPieceLength)));
    }
    co_await runner.Call(component);
    co_return TakeUserNumber(component, SignonFailure::InvalidTwoFactor);
}

CallSteps<bool> ReadDivisionListSteps(TRPCLinkor& component, CallRunner& runner) {
    SetLiterals(component, ServerProcedure::DivisionGet);
    co_await runner.Call(component);
    const int count =
        SignonCalls::ServerInteger(Line(component, 0), QStringLiteral("the division count"));
    SetDivisionCount(count);
    if (count < 1) {
        co_return false;
    }
    TMervoLogin& login = *component.LogIn();
    login.DivList() = component.Results();
    login.SetMultiDivision(true);
    co_return true;
}

}  // namespace

CallSteps<bool> ApplyDivisionSteps(QString division, TRPCLinkor& component, CallRunner& runner) {
    SetLiterals(component, ServerProcedure::DivisionSet, {division});
    co_await runner.Call(component);
    if (Line(component, 0) == Accepted) {
        co_return true;
    }
    component.LogIn()->SetErrorText(SignonFailure::InvalidDivision);
    co_return false;
}

bool ValidateCodePair(TRPCLinkor& component) {
    BlockingCalls blocking;
    return ValidateCodePairSteps(component, blocking).RunBlocking();
}

bool ValidateApplicationHandle(TRPCLinkor& component) {
    BlockingCalls blocking;
    return ValidateApplicationHandleSteps(component, blocking).RunBlocking();
}

bool ValidateTwoFactorToken(TRPCLinkor& component) {
    BlockingCalls blocking;
    return ValidateTwoFactorTokenSteps(component, blocking).RunBlocking();
}

void ReadUserInformation(TRPCLinkor& component) {
    BlockingCalls blocking;
    ReadUserInformationSteps(component, blocking).RunBlocking();
}

CallSteps<void> ReadUserInformationSteps(TRPCLinkor& component, CallRunner& runner) {
    try {
        SetLiterals(component, ServerProcedure::GetUserInfo);
        co_await runner.Call(component);
        TMervoUser& user = *component.User();
        const QStringList& lines = component.Results();
        using Setter = void (TMervoUser::*)(const QString&);
        static constexpr Setter setters[] = {
            &TMervoUser::SetDUZ,      &TMervoUser::SetName,  &TMervoUser::SetStandardName,
            &TMervoUser::SetDivision, &TMervoUser::SetTitle, &TMervoUser::SetServiceSection,
            &TMervoUser::SetLanguage, &TMervoUser::SetDTime};
        if (lines.isEmpty()) {
            co_return;
        }
        int n = 0;
        for (Setter set : setters) {
            if (n >= lines.size()) {
                co_return;
            }
            (user.*set)(lines.at(n++));
        }
        user.SetZeid(lines.size() > 8 ? lines.at(8) : QString());
    } catch (...) {
        // The details are a courtesy; the sign-on does not fail for them.
        if (Stalled(component)) {
            throw;
        }
    }
}

// Returns true when the window has to be shown, false when the server already counts the user as
// signed on. Unlike SignOnWithoutWindow, it lets exceptions pass to the caller.
bool PrepareSignOnWindow(SignonWindowLogic& window) {
    TRPCLinkor& component = window.Component();
    // A security phrase takes precedence over the account identifier. Its prefix is put in front
    // after enciphering, not enciphered with it.
    const QString identity = component.SecurityPhrase().isEmpty()
                                 ? Encipher(GetAccountIdentifier())
                                 : VisitorPhrasePrefix + Encipher(component.SecurityPhrase());
    CallWithLiterals(component, ServerProcedure::SignonSetup, {identity, Accepted});
    // With an error text the answer is not read: labels and account kind are not set from it, and
    // the window is still to be shown.
    if (!component.RPCLError().isEmpty()) {
        return true;
    }
    window.SetLabels(Line(component, 0), Line(component, 1), Line(component, 2),
                     QString::number(component.ListenerPort()));
    const bool show = !(component.Results().size() >= 6 && Line(component, 5) == Accepted);
    ReadAccountKind(component);
    return show;
}

// Yields the security identifier of the running account as text, or an empty string when a Windows
// call fails. On Unix it is built from the user number: 1000 gives "S-1-22-1-1000".
QString GetAccountIdentifier() {
#ifdef _WIN32
    // A thread that impersonates has its own token, so it is asked first. ERROR_NO_TOKEN leads on
    // to the process token; another error gives up.
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
        if (GetLastError() != ERROR_NO_TOKEN ||
            !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            return QString();
        }
    }
    QString text;
    DWORD size = 0;
    // This call passes no buffer and serves only to learn the size needed for the second one.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size > 0) {
        QByteArray buffer(static_cast<qsizetype>(size), '\0');
        if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            LPSTR sidText = nullptr;
            // The Sid pointer refers into the buffer, which therefore has to live until the
            // conversion is done.
            const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.constData());
            if (ConvertSidToStringSidA(user->User.Sid, &sidText)) {
                text = QString::fromLatin1(sidText);
                // The conversion allocates the text, and its caller has to release it with
                // LocalFree.
                LocalFree(sidText);
            }
        }
    }
    CloseHandle(token);
    return text;
#else
    // The usual security-identifier form of a Unix user.
    return QStringLiteral("S-1-22-1-") + QString::number(getuid());
#endif
}

bool ReadDivisionList(TRPCLinkor& component) {
    BlockingCalls blocking;
    return ReadDivisionListSteps(component, blocking).RunBlocking();
}

bool ApplyDivision(const QString& division, TRPCLinkor& component) {
    BlockingCalls blocking;
    return ApplyDivisionSteps(division, component, blocking).RunBlocking();
}

void BindFederatedIdentity(TRPCLinkor& component) {
    if (component.FedoSECID().isEmpty()) {
        return;
    }
    try {
        // Held in the machine's protected tree. A clear secret has a name of
        // its own: any text may look enciphered, and deciphering would alter it.
        QString secret = ReadRegistryString(RegistryRoot::LocalMachine, BindingSecretKey,
                                            ClearBindingSecretValue);
        if (secret.isEmpty()) {
            const QString stored = ReadRegistryString(RegistryRoot::LocalMachine, BindingSecretKey,
                                                      BindingSecretValue);
            secret = TryDecipher(stored).value_or(stored);
        }
        if (component.FedoADUPN().isEmpty()) {
            CallWithLiterals(component, ServerProcedure::IamBindUser,
                             {component.FedoSECID(), secret});
        } else {
            CallWithLiterals(component, ServerProcedure::IamBindUser,
                             {component.FedoSECID(), secret, component.FedoADUPN()});
        }
    } catch (...) {
        // The binding is best effort; the sign-on's outcome does not hang on it.
        if (Stalled(component)) {
            throw;
        }
    }
}
