// The component's side of the shared user context: reading the user from it,
// the three questions about that user, and the hand-over of a newly signed-on
// user at connect.
#include "linkor/client/SharedContext.h"

#include "linkor/client/ComponentSignon.h"
#include "linkor/client/Trpcl.h"
#include "linkor/context/ContextLog.h"
#include "linkor/context/TContextorControl.h"
#include "linkor/wire/ServerProcedures.h"

QString& SharedContextToken() {
    static QString token;
    return token;
}

QString& SharedContextLogon() {
    static QString logon;
    return logon;
}

QString& ContextorPasscodePart(int index) {
    static QString parts[2];
    return parts[index == 0 ? 0 : 1];
}

bool SignedOnFromSharedContext(const TRPCLinkor& component) {
    // Only the sign-on's road from the context keeps its Contextor with the
    // context's token as the application handle.
    const TMervoLogin* login = component.LogIn();
    // The token must be non-empty before it is compared, or a login with no handle would match a
    // context with no token.
    return component.Connected() && component.Contextor() != nullptr && login != nullptr &&
           login->Mode() == TLoginMode::lmAppHandle && !SharedContextToken().isEmpty() &&
           login->LogInHandle() == SharedContextToken();
}

namespace {

// Copies the value of a present item; an absent one leaves the target as it was.
void CopyPresent(const IContextItemCollection& items, const QString& name, QString& target) {
    if (const IContextItem* item = items.Present(name)) {
        target = item->Value();
    }
}

// An absent item says nothing and is no difference; a present but empty one differs from a
// recorded non-empty value.
bool DiffersWhenPresent(const IContextItemCollection& items, const QString& name,
                        const QString& recorded) {
    const IContextItem* item = items.Present(name);
    return item != nullptr && item->Value() != recorded;
}

}  // namespace

QString TRPCLinkor::GetCCOWtoken(TContextorControl* Contextor) {
    if (Contextor == nullptr) {
        return QString();
    }
    const IContextItemCollection items = Contextor->CurrentContext();
    QString token;
    if (const IContextItem* item = items.Present(CCOWItem::Token)) {
        token = item->Value();
        // The flag is only raised here, not lowered: an empty token leaves an earlier sighting of
        // a user standing.
        if (!token.isEmpty()) {
            FUserDefined = true;
        }
    }
    FCCOW.LogonIDName = CCOWItem::LogonId;
    FCCOW.LogonName = CCOWItem::LogonName;
    FCCOW.LogonZeid = CCOWItem::Zeid;
    // Items missing from the context keep the values of an earlier read, so these can be older
    // than the token returned.
    CopyPresent(items, CCOWItem::LogonId, FCCOW.LogonIDValue);
    CopyPresent(items, CCOWItem::LogonName, FCCOW.LogonNameValue);
    CopyPresent(items, CCOWItem::Zeid, FCCOW.LogonZeidValue);
    return token;
}

bool TRPCLinkor::IsUserCleared() {
    // Without a context manager there is no context that could have been cleared, so the answer is
    // false.
    if (FContextor == nullptr) {
        return false;
    }
    const IContextItemCollection items = FContextor->CurrentContext();
    const IContextItem* logon = items.Present(CCOWItem::LogonId);
    if (logon == nullptr || logon->Value().isEmpty()) {
        return true;
    }
    FUserDefined = true;
    return false;
}

bool TRPCLinkor::IsUserContextPending(const IContextItemCollection& aContextItemCollection) const {
    // While no user has been seen defined, there is none to replace, so no proposed item counts as
    // pending.
    if (!FUserDefined) {
        return false;
    }
    const IContextItemCollection& items = aContextItemCollection;
    // One differing item is enough: with "7" recorded as the logon identity, a proposed "8" gives
    // true, while a proposal holding only an unchanged Zeid gives false. CoName has no recorded
    // value and is held against the user record's name.
    return DiffersWhenPresent(items, CCOWItem::LogonId, FCCOW.LogonIDValue) ||
           DiffersWhenPresent(items, CCOWItem::LogonName, FCCOW.LogonNameValue) ||
           DiffersWhenPresent(items, CCOWItem::Zeid, FCCOW.LogonZeidValue) ||
           DiffersWhenPresent(items, CCOWItem::CoName, FUser->Name());
}

// Makes two calls over the present connection, first for the token and logon, then for the
// passcode parts, and gives an empty token when either fails.
QString TRPCLinkor::FetchContextorCredentials() {
    // The application's call state, and its failure route: these calls fail
    // silently and leave no failure text behind.
    class Saved {
      public:
        // With the handler taken out and semRaise set, a failed lstCall throws into the catch
        // below instead of reaching the application.
        explicit Saved(TRPCLinkor& component)
            : component_(component),
              procedure_(component.FRemoteProcedure),
              onFailure_(std::exchange(component.OnRPCLFailure, nullptr)),
              show_(std::exchange(component.FShowErrorMsgs, TShowErrorMsgs::semRaise)),
              error_(component.FRPCLError) {
            params_.Assign(*component.FParam);
        }
        // Runs on success and failure alike, so the application finds its procedure, parameters
        // and error text as it left them, though the calls overwrote them.
        ~Saved() {
            component_.FRemoteProcedure = procedure_;
            component_.FParam->Assign(params_);
            component_.OnRPCLFailure = std::move(onFailure_);
            component_.FShowErrorMsgs = show_;
            component_.FRPCLError = error_;
        }
        Saved(const Saved&) = delete;
        Saved& operator=(const Saved&) = delete;

      private:
        TRPCLinkor& component_;
        QString procedure_;
        TParams params_;
        TOnRPCLFailure onFailure_;
        TShowErrorMsgs show_;
        QString error_;
    } saved(*this);

    QString token;
    try {
        QStringList lines;
        FParam->Clear();
        FRemoteProcedure = ServerProcedure::GetCcowToken;
        lstCall(lines);
        token = lines.value(0);
        SharedContextLogon() = lines.value(1);
        // RunCall clears the parameters only while FClearParameters is set, so they are cleared
        // here for either setting.
        FParam->Clear();
        FRemoteProcedure = ServerProcedure::CcowVaultParam;
        lines.clear();
        lstCall(lines);
        ContextorPasscodePart(0) = lines.value(0);
        ContextorPasscodePart(1) = lines.value(1);
    } catch (...) {
        // A failure in the second call drops the token of the first too: without the passcode
        // parts the hand-over is not attempted.
        token.clear();
    }
    return token;
}

void TRPCLinkor::PublishUserContext(TContextorControl* control, const QString& token) {
    if (control == nullptr) {
        return;
    }
    control->StartContextChange();
    IContextItemCollection items;
    items.Add(IContextItem(CCOWItem::LogonId, SharedContextLogon()));
    items.Add(IContextItem(CCOWItem::Token, token));
    items.Add(IContextItem(CCOWItem::LogonName, FUser->Name()));
    items.Add(IContextItem(CCOWItem::Zeid, FUser->Zeid()));
    items.Add(IContextItem(CCOWItem::CoName, FUser->Name()));
    control->EndContextChange(true, items);
}

void TRPCLinkor::HandOverToSharedContext() {
    const QString token = FetchContextorCredentials();
    // Stored even when empty, so a failed fetch wipes an older token and a later connect can try
    // again.
    SharedContextToken() = token;
    if (token.isEmpty()) {
        return;
    }
    try {
        std::unique_ptr<TContextorControl> control = CreateContextorControl();
        control->Run(ContextorApplicationLabel, ContextorPasscodePart(0) + ContextorPasscodePart(1),
                     true, ContextorNotificationFilter);
        PublishUserContext(control.get(), token);
        // Recorded only once publishing has returned: IsUserContextPending compares later
        // proposals with these values, and a throw above leaves the former ones.
        FCCOW.LogonIDName = CCOWItem::LogonId;
        FCCOW.LogonIDValue = SharedContextLogon();
        FCCOW.LogonName = CCOWItem::LogonName;
        FCCOW.LogonNameValue = FUser->Name();
        if (!FUser->Name().isEmpty()) {
            FUserDefined = true;
        }
        FCCOW.LogonZeid = CCOWItem::Zeid;
        FCCOW.LogonZeidValue = FUser->Zeid();
    } catch (const std::exception& error) {
        // The sign-on stands without the shared context, so the failure is logged and shown but
        // not passed on to the caller.
        qCInfo(lcContext) << "the hand-over to the shared context failed:" << error.what();
        CurrentComponentSignon().ShowMessage(ContextorRunProblem);
    } catch (...) {
        qCInfo(lcContext) << "the hand-over to the shared context failed for an unknown reason";
        CurrentComponentSignon().ShowMessage(ContextorRunProblem);
    }
}
