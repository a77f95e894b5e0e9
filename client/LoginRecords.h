#pragma once

#include "linkor/base/Export.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// A forward declaration is enough, since the component is used here by reference alone.
class TRPCLinkor;

// How the sign-on proves the user's identity; the ordinals are part of the model.
enum class TLoginMode { lmAVCodes, lmAppHandle, lmFedo };

// Declared ahead because the handler type below names the class before its definition.
class TMervoLogin;
using TOnLoginFailure = std::function<void(TMervoLogin& MervoLogin)>;

// How the user is to sign on, and what the sign-on learned along the way.
// A plain holder: every write stores the value and does nothing else.
class LINKOR_EXPORT TMervoLogin : public QObject {
    Q_OBJECT
  public:
    // With an owner, Qt's parent rule applies: the owner deletes this object when it is destroyed
    // itself.
    explicit TMervoLogin(QObject* AOwner = nullptr);

    // The text getters return references to the stored members, so a later write shows through a
    // kept reference; copy the value to hold on to it.
    const QString& AccessCode() const { return accessCode_; }
    void SetAccessCode(const QString& value) { accessCode_ = value; }
    const QString& VerifyCode() const { return verifyCode_; }
    void SetVerifyCode(const QString& value) { verifyCode_ = value; }
    TLoginMode Mode() const { return mode_; }
    void SetMode(TLoginMode value) { mode_ = value; }
    const QString& Division() const { return division_; }
    void SetDivision(const QString& value) { division_ = value; }
    bool PromptDivision() const { return promptDivision_; }
    void SetPromptDivision(bool value) { promptDivision_ = value; }

    const QString& LogInHandle() const { return logInHandle_; }
    void SetLogInHandle(const QString& value) { logInHandle_ = value; }
    const QString& NTToken() const { return ntToken_; }
    void SetNTToken(const QString& value) { ntToken_ = value; }
    // Lets a caller fill the list in place. Doing so does not touch MultiDivision, which has its
    // own setter.
    QStringList& DivList() { return divList_; }
    const QStringList& DivList() const { return divList_; }
    bool MultiDivision() const { return multiDivision_; }
    void SetMultiDivision(bool value) { multiDivision_ = value; }
    // Independent of the DUZ in TMervoUser: writing one leaves the other as it is.
    const QString& DUZ() const { return duz_; }
    void SetDUZ(const QString& value) { duz_ = value; }
    // A failed call or connect appends this text, when not empty, to its own message. Writing
    // Connected resets it to null, except for a write of true while a connect is running.
    const QString& ErrorText() const { return errorText_; }
    void SetErrorText(const QString& value) { errorText_ = value; }
    bool IsProductionAccount() const { return isProductionAccount_; }
    void SetIsProductionAccount(bool value) { isProductionAccount_ = value; }
    const QString& DomainName() const { return domainName_; }
    void SetDomainName(const QString& value) { domainName_ = value; }

    // Empty until assigned. The handler receives this record, not the component, and FailedLogin
    // then raises nothing itself.
    TOnLoginFailure OnFailedLogin;

  protected:
    // Calls OnFailedLogin, or without a handler raises the sign-on-not-completed
    // error through the component's transport.
    void FailedLogin(TRPCLinkor& component);

  private:
    QString accessCode_;
    QString verifyCode_;
    // A new record signs on with access and verify codes unless another mode is set.
    TLoginMode mode_ = TLoginMode::lmAVCodes;
    QString division_;
    bool promptDivision_ = false;
    QString logInHandle_;
    QString ntToken_;
    QStringList divList_;
    bool multiDivision_ = false;
    QString duz_;
    QString errorText_;
    bool isProductionAccount_ = false;
    QString domainName_;
};

// Who the signed-on user is; kept after a disconnect until the next sign-on.
class LINKOR_EXPORT TMervoUser {
  public:
    const QString& DUZ() const { return dUZ_; }
    void SetDUZ(const QString& value) { dUZ_ = value; }
    const QString& Name() const { return name_; }
    void SetName(const QString& value) { name_ = value; }
    const QString& StandardName() const { return standardName_; }
    void SetStandardName(const QString& value) { standardName_ = value; }
    // The hand-off to a started program sends this value as its "d=" argument.
    const QString& Division() const { return division_; }
    void SetDivision(const QString& value) { division_ = value; }
    bool VerifyCodeChngd() const { return verifyCodeChngd_; }
    void SetVerifyCodeChngd(bool value) { verifyCodeChngd_ = value; }
    const QString& Title() const { return title_; }
    void SetTitle(const QString& value) { title_ = value; }
    const QString& ServiceSection() const { return serviceSection_; }
    void SetServiceSection(const QString& value) { serviceSection_ = value; }
    const QString& Language() const { return language_; }
    void SetLanguage(const QString& value) { language_ = value; }
    const QString& DTime() const { return dTime_; }
    void SetDTime(const QString& value) { dTime_ = value; }
    const QString& Zeid() const { return zeid_; }
    void SetZeid(const QString& value) { zeid_ = value; }

  private:
    QString dUZ_;
    QString name_;
    QString standardName_;
    QString division_;
    // Needs its initializer, as a plain bool would otherwise start undefined; the strings start
    // null by themselves.
    bool verifyCodeChngd_ = false;
    QString title_;
    QString serviceSection_;
    QString language_;
    QString dTime_;
    QString zeid_;
};
