#include "signon/Loginfrm.h"

#include "client/Trpcl.h"
#include "signon/SignonWindowLogic.h"

void RunSignonWindow(SignonWindowLogic& window) {
    window.Component().LogIn()->SetErrorText(
        QStringLiteral("The sign-on window is not available in this build."));
}
