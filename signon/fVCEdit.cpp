#include "signon/fVCEdit.h"

#include "signon/VCEdit.h"

bool RunVCEditWindow(TVCEdit&) {
    return false;
}
