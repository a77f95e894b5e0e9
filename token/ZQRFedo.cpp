/*
 * Requests one token at construction and cuts the user attributes out of it; the setters ignore
 * their argument and work from the held token.
 */
#include "linkor/token/ZQRFedo.h"

#include "linkor/token/FedoAttributes.h"
#include "linkor/token/TokenRequest.h"

TZQRFedoToken::TZQRFedoToken(QObject* AOwner, std::chrono::milliseconds timeLimit)
    : QObject(AOwner), timeLimit_(timeLimit) {
    // The token must come first, because the three setters after it extract from FFedoTokenValue.
    SetFedoToken(QString());
    SetFedoADUPN(QString());
    SetFedoLogonName(QString());
    SetFedoSECID(QString());
}

TZQRFedoToken::~TZQRFedoToken() {
    FFedoTokenValue.clear();
}

void TZQRFedoToken::SetFedoToken(const QString&) {
    // A failed request leaves the value empty, so a later call tries again. The attributes are not
    // refreshed by that; their setters must be called afterwards.
    if (!FFedoTokenValue.isEmpty()) {
        return;
    }
    GetMyToken(timeLimit_);
    FFedoTokenValue = SharedTokenText();
}

void TZQRFedoToken::SetFedoADUPN(const QString&) {
    FFedoADUPNValue = ExtractFedoAttribute(FFedoTokenValue, FedoMarker::ADUPN);
}

void TZQRFedoToken::SetFedoLogonName(const QString&) {
    FFedoLogonNameValue = ExtractFedoAttribute(FFedoTokenValue, FedoMarker::LogonName);
}

void TZQRFedoToken::SetFedoSECID(const QString&) {
    FFedoSECIDValue = ExtractFedoAttribute(FFedoTokenValue, FedoMarker::SECID);
}
