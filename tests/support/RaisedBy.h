#pragma once

#include <gtest/gtest.h>

#include "linkor/wire/ELinkorError.h"

// Runs `step` and returns the ELinkorError it raises; fails the test, and
// gives a code of -1, when it raises none.
template <typename Step>
ELinkorError RaisedBy(Step step) {
    try {
        step();
    } catch (const ELinkorError& error) {
        return error;
    }
    ADD_FAILURE() << "no ELinkorError was raised";
    return ELinkorError({}, {}, -1, {});
}
