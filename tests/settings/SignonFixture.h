/*
 * Gives every test built on it the same known start for the sign-on window's appearance. SetUp
 * makes a bare widget with a rich edit inside, records the design as the default values, empties
 * the stored position and size, and registers both widgets with SetSignonAppearanceWindow. A test
 * can then seed the registry through Store and read the outcome through Value and Exists, which
 * all work on the current user's SignonKey. TearDown unregisters the widgets while they are still
 * alive, since the members are destroyed only after it.
 */
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "linkor/base/MFunStr.h"
#include "linkor/settings/SgnonCnf.h"
#include "linkor/util/ZQRRich20.h"
#include "tests/support/RegistrySandbox.h"

// A fresh registry, a stand-in for the sign-on window with its intro text at
// its designed place and look, recorded as the defaults as the window does.
class SignonAppearance : public testing::Test {
  protected:
    static constexpr int DesignLeft = 120;
    static constexpr int DesignTop = 80;
    static constexpr int DesignWidth = 771;
    static constexpr int DesignHeight = 546;

    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        window_->setGeometry(DesignLeft, DesignTop, DesignWidth, DesignHeight);
        // Owned by the window it is given as parent, so intro_ only borrows it.
        intro_ = new TZQRRichEdit(window_.get());
        TSignonValues design;
        design.SetBackColor(clWindow);
        design.SetFont(TFont{"Courier New", 10, {}, clWindowText});
        design.SetTextColor(clWindowText);
        design.SetPosition("0");
        design.SetSize("0");
        design.SetLeft(DesignLeft);
        design.SetTop(DesignTop);
        design.SetWidth(DesignWidth);
        design.SetHeight(DesignHeight);
        DefaultSignonValues().SetEqual(design);
        StoredSignonPos().clear();
        StoredSignonSiz().clear();
        SetSignonAppearanceWindow(window_.get(), intro_);
    }
    void TearDown() override { SetSignonAppearanceWindow(nullptr, nullptr); }

    static QString Value(const QString& name) {
        return ReadRegistryString(RegistryRoot::CurrentUser, SignonKey, name);
    }
    static void Store(const QString& name, const QString& value) {
        WriteRegistryString(RegistryRoot::CurrentUser, SignonKey, name, value);
    }
    // Whether the value exists at all (an empty one does).
    static bool Exists(const QString& name) {
        QStringList values;
        ReadRegistryValues(RegistryRoot::CurrentUser, SignonKey, values);
        for (const QString& entry : values) {
            // Entries come as name=value; the '=' in the prefix keeps a name from matching a
            // longer one that begins with it.
            if (entry.startsWith(name + QLatin1Char('='))) {
                return true;
            }
        }
        return false;
    }

    // Declared first, so the sandbox outlives the window.
    RegistrySandbox registry_;
    std::unique_ptr<QWidget> window_;
    TZQRRichEdit* intro_ = nullptr;
};
