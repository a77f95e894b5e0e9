// Runs the linkor command as a user would: its terminal, when it has one, is
// a pseudo-terminal that the test reads and types at.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "linkor/wire/ServerProcedures.h"
#include "tests/signon/Conversation.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/RegistrySandbox.h"

// What the terminal user types when a prompt appears.
using Reply = TerminalAnswer;

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QByteArray terminal;          // everything the program wrote to its terminal
    bool terminalEchoes = false;  // the terminal's echo setting once it ended
};

// How linkor is run: its terminal, when it has one, is a pseudo-terminal the
// test reads and types at.
struct RunAs {
    enum class Terminal {
        None,         // no controlling terminal; standard streams are pipes
        Controlling,  // a controlling terminal; standard streams stay pipes
        Whole,        // standard input, output and error are the terminal too
    };
    QStringList arguments;
    QString codes;  // null: LINKOR_ACCESS_VERIFY unset
    std::vector<Reply> replies;
    QByteArray input;
    Terminal terminal = Terminal::None;
    std::vector<std::pair<QString, QString>> environment;  // an empty value unsets
};

class Linkor {
  public:
    // Runs linkor in a session of its own: without a terminal, or with a
    // pseudo-terminal as its controlling terminal when replies are given.
    static Outcome Start(const QStringList& arguments, const QString& codes,
                         const std::vector<Reply>& replies = {}, const QByteArray& input = {},
                         bool withTerminal = false);
    static Outcome Start(const RunAs& how);
};

// --server 127.0.0.1 --port PORT, then `more`.
QStringList At(const Conversation& server, const QStringList& more = {});

class LinkorCommand : public testing::Test {
  protected:
    RegistrySandbox registry;
};
