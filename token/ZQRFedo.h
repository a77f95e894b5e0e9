#pragma once

#include <QObject>
#include <QString>
#include <chrono>

// The federated token of one sign-on attempt and the three user attributes in
// it. Creating it runs the token request and the three extractions.
class TZQRFedoToken : public QObject {
    Q_OBJECT
  public:
    // How long the request may take when the caller names no limit.
    static constexpr std::chrono::milliseconds DefaultTimeLimit{30000};

    explicit TZQRFedoToken(QObject* AOwner = nullptr,
                           std::chrono::milliseconds timeLimit = DefaultTimeLimit);
    ~TZQRFedoToken() override;

    const QString& FedoToken() const { return FFedoTokenValue; }
    // Runs the token request when no token is held; the value is not stored.
    void SetFedoToken(const QString& value);
    const QString& FedoADUPN() const { return FFedoADUPNValue; }
    // Each of these re-extracts its attribute from the held token.
    void SetFedoADUPN(const QString& value);
    const QString& FedoLogonName() const { return FFedoLogonNameValue; }
    void SetFedoLogonName(const QString& value);
    const QString& FedoSECID() const { return FFedoSECIDValue; }
    void SetFedoSECID(const QString& value);

  private:
    std::chrono::milliseconds timeLimit_;
    QString FFedoTokenValue;
    QString FFedoADUPNValue;
    QString FFedoLogonNameValue;
    QString FFedoSECIDValue;
};
