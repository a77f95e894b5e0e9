/*
 * Settles a failed sign-on: an OnFailedLogin handler, when set, takes the place of the transport's
 * sign-on-not-completed error.
 */
#include "linkor/client/LoginRecords.h"

#include "linkor/client/Trpcl.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/Wsockc.h"

TMervoLogin::TMervoLogin(QObject* AOwner) : QObject(AOwner) {}

void TMervoLogin::FailedLogin(TRPCLinkor& component) {
    if (OnFailedLogin) {
        OnFailedLogin(*this);
        return;
    }
    component.Transport().NetError(QString(), LinkorCode::SignOnNotCompleted);
}
