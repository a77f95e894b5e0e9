#include "client/LoginRecords.h"

#include "client/Trpcl.h"
#include "wire/ErrorTable.h"
#include "wire/Wsockc.h"

TMervoLogin::TMervoLogin(QObject* AOwner) : QObject(AOwner) {}

void TMervoLogin::FailedLogin(TRPCLinkor& component) {
    if (OnFailedLogin) {
        OnFailedLogin(*this);
        return;
    }
    component.Transport().NetError(QString(), LinkorCode::SignOnNotCompleted);
}
