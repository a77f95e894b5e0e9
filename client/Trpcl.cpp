#include "linkor/client/Trpcl.h"

#include <QAbstractEventDispatcher>
#include <QMetaMethod>
#include <QTimer>
#include <chrono>

#include "linkor/base/AnsiCodePage.h"
#include "linkor/base/Exception.h"
#include "linkor/base/MFunStr.h"
#include "linkor/client/AsyncCallQueue.h"
#include "linkor/client/HandedReply.h"
#include "linkor/wire/ELinkorError.h"
#include "linkor/wire/ErrorTable.h"
#include "linkor/wire/LineBlocks.h"
#include "linkor/wire/Wsockc.h"

namespace {

const QString MachineKey = QStringLiteral("Software\\Mervo\\Linkor");
constexpr int MinimumTimeLimit = 30;
// The lines lstCall handed out, and the text strCall or pchCall handed out,
// are kept for the next call, which writes its own over their memory once
// the caller has let go of them, when the reply had at most this many lines
// and bytes: this much, and the blocks the lines' text took, is what stays
// alive between calls.
constexpr qsizetype KeptResultLines = qsizetype(1) << 20;
constexpr qsizetype KeptReplyBytes = qsizetype(64) << 20;
// A result far smaller than the storage it was written into (the last long
// result's) is handed out in storage of its own size, so that neither the
// caller's short result nor the component keeps a long one's memory.
constexpr qsizetype FittedBeyondChars = qsizetype(64) << 10;
constexpr qsizetype FittedBeyondLines = 16384;
// How long after the last call the memory a long result left goes.
constexpr int LongResultsKeptMs = 3000;

bool FarTooLarge(qsizetype capacity, qsizetype size, qsizetype floor) {
    return capacity > floor && capacity / 4 > size;
}

qint64 SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FitLines(QStringList& lines) {
    if (FarTooLarge(lines.capacity(), lines.size(), FittedBeyondLines)) {
        QStringList fitted;
        fitted.reserve(lines.size());
        fitted.append(lines);
        lines = std::move(fitted);
    }
}

const QMetaMethod& CallFinishedSignal() {
    static const QMetaMethod signal = QMetaMethod::fromSignal(&TRPCLinkor::callFinished);
    return signal;
}

const QMetaMethod& ResultsChangedSignal() {
    static const QMetaMethod signal = QMetaMethod::fromSignal(&TRPCLinkor::resultsChanged);
    return signal;
}

// A machine setting, or its default when none is stored. Nothing is written:
// a default written into the user's overlay would hide the administrator's
// machine-wide value from then on.
QString MachineString(const QString& name, const QString& fallback) {
    const QString stored = ReadRegistryString(RegistryRoot::LocalMachine, MachineKey, name);
    return stored.isEmpty() ? fallback : stored;
}

int MachineInteger(const QString& name, const QString& fallback, int low, int high) {
    const QString text = MachineString(name, fallback);
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < low || value > high) {
        throw Exception(QStringLiteral("The machine setting \"%1\" under HKEY_LOCAL_MACHINE\\%2 "
                                       "is \"%3\", which is not a whole number from %4 to %5.")
                            .arg(name, MachineKey, text)
                            .arg(low)
                            .arg(high));
    }
    return value;
}

// Result text to lines: CR, LF and CR LF end a line; a break at the very end
// adds no empty line.
QStringList SplitResultLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < size) {
        lines.append(text.mid(start));
    }
    return lines;
}

}  // namespace

TRPCLinkor::TRPCLinkor(QObject* AOwner)
    : QObject(AOwner),
      FOwnLogIn(std::make_unique<TMervoLogin>()),
      FLogIn(FOwnLogIn.get()),
      FParam(std::make_unique<TParams>(this)),
      FUser(std::make_unique<TMervoUser>()),
      FTransport(std::make_unique<TZQRWinsock>()) {
    // No events are processed here: an application event handled inside a
    // constructor (the temporary one of a connect's context call included)
    // could start a connect within a connect.
    ReadMachineSettings();
}

bool TRPCLinkor::Stalled() const {
    return FTransport->Stalled();
}

TRPCLinkor::~TRPCLinkor() {
    // A call still on the wire is given up first, so that the good-bye is
    // never taken for its reply.
    FAsyncCalls.reset();
    try {
        SetConnected(false);
    } catch (const std::exception&) {
        // A destructor cannot report; the connection is gone either way.
    }
}

void TRPCLinkor::ReadMachineSettings() {
    FClearParameters =
        MachineInteger(QStringLiteral("ClearParameters"), QStringLiteral("1"), 0, 1) == 1;
    FClearResults = MachineInteger(QStringLiteral("ClearResults"), QStringLiteral("1"), 0, 1) == 1;
    FServer = MachineString(QStringLiteral("Server"), QStringLiteral("LINKORSERVER"));
    FListenerPort =
        MachineInteger(QStringLiteral("ListenerPort"), QStringLiteral("9200"), 1, 65535);
}

QString TRPCLinkor::LinkorVersion() const {
    return QStringLiteral("ZQR*1.1*65");
}

namespace {

// Writes a setting and tells of it when it changed.
template <typename T, typename Signal>
void Change(TRPCLinkor& component, T& field, const T& value, Signal signal) {
    if (field != value) {
        field = value;
        emit(component.*signal)(value);
    }
}

}  // namespace

void TRPCLinkor::SetClearParameters(bool value) {
    Change(*this, FClearParameters, value, &TRPCLinkor::clearParametersChanged);
    if (value) {
        FParam->Clear();
    }
}

void TRPCLinkor::SetClearResults(bool value) {
    Change(*this, FClearResults, value, &TRPCLinkor::clearResultsChanged);
    if (value && !FResults.isEmpty()) {
        FResults.clear();
        emit resultsChanged();
    }
}

void TRPCLinkor::SetResults(const QStringList& value) {
    if (value != FResults) {
        FResults = value;
        emit resultsChanged();
    }
}

void TRPCLinkor::SetServer(const QString& value) {
    if (value != FServer && FConnected) {
        SetConnected(false);
    }
    Change(*this, FServer, value, &TRPCLinkor::serverChanged);
}

void TRPCLinkor::SetKernelLogIn(bool value) {
    Change(*this, FKernelLogIn, value, &TRPCLinkor::kernelLogInChanged);
}

void TRPCLinkor::SetDebugMode(bool value) {
    Change(*this, FDebugMode, value, &TRPCLinkor::debugModeChanged);
}

void TRPCLinkor::SetListenerPort(int value) {
    Change(*this, FListenerPort, value, &TRPCLinkor::listenerPortChanged);
}

void TRPCLinkor::SetRemoteProcedure(const QString& value) {
    Change(*this, FRemoteProcedure, value, &TRPCLinkor::remoteProcedureChanged);
}

void TRPCLinkor::SetRpcVersion(const QString& value) {
    Change(*this, FRpcVersion, value, &TRPCLinkor::rpcVersionChanged);
}

void TRPCLinkor::SetShowErrorMsgs(TShowErrorMsgs value) {
    Change(*this, FShowErrorMsgs, value, &TRPCLinkor::showErrorMsgsChanged);
}

void TRPCLinkor::SetUseSecureConnection(TSecure value) {
    Change(*this, FUseSecureConnection, value, &TRPCLinkor::useSecureConnectionChanged);
}

void TRPCLinkor::SetSSHHide(bool value) {
    Change(*this, FSSHHide, value, &TRPCLinkor::sshHideChanged);
}

TlsSettings TRPCLinkor::Tls() const {
    return FTls ? *FTls : ActiveTlsSettings();
}

void TRPCLinkor::SetLogIn(TMervoLogin* value) {
    // A component always has a login record: none means its own.
    FLogIn = value != nullptr ? value : FOwnLogIn.get();
}

void TRPCLinkor::SetRPCTimeLimit(int value) {
    if (value != FRPCTimeLimit) {
        FRPCTimeLimit = std::max(value, MinimumTimeLimit);
    }
}

void TRPCLinkor::SetUser(std::unique_ptr<TMervoUser> value) {
    // The record held before goes; a component always has a user record.
    FUser = value ? std::move(value) : std::make_unique<TMervoUser>();
}

void TRPCLinkor::Loaded() {
    FLoading = false;
}

QString TRPCLinkor::RunCall(QStringList* lines, QStringList* reusable) {
    if (FAsyncCalls && FAsyncCalls->OnTheWire()) {
        throw Exception(
            QStringLiteral(
                "A call of \"%1\" cannot go out while an asynchronous call waits for its reply "
                "on this connection: wait for its finished or failed signal, or abort it.")
                .arg(FRemoteProcedure));
    }
    FRPCLError.clear();
    if (!EnsureConnected()) {
        // The failed connect was the call's one failure.
        return QString();
    }

    const KeepAliveSchedule::CallInProgress callInProgress(FKeepAlive);

    // The result is decoded once, into what the call form hands back; only a
    // listener to OnRPCCall or callFinished needs the whole text besides the
    // lines. Lines alone are split as the reply arrives.
    const AnsiCodePage& codePage = AnsiCodePage::Active();
    const bool wholeText = OnRPCCall || (FCallFinishedConnected.load(std::memory_order_relaxed) &&
                                         isSignalConnected(CallFinishedSignal()));
    const ArrivalDecoding onArrival = lines != nullptr
                                          ? ArrivalDecoding::Lines(codePage, reusable)
                                          : ArrivalDecoding::Text(codePage, &FRecycledText);

    std::optional<ELinkorError> failure;
    std::exception_ptr otherFailure;
    ReplyBytes data;
    try {
        if (FSocket == 0) {
            // A connect that failed quietly left no socket; nothing may be
            // sent on handle 0, which is not ours.
            throw MakeLinkorError(QStringLiteral("send"), SocketCode::NotConnected);
        }
        QString sec;
        QString app;
        if (!HandedReply::Take(*FTransport, data, sec)) {
            data = FTransport->tCallBytes(FSocket, FRemoteProcedure, FRpcVersion, FParam.get(), sec,
                                          app, FRPCTimeLimit, wholeText ? nullptr : &onArrival);
        }
        if (!sec.isEmpty()) {
            failure.emplace(sec, QStringLiteral("Error Returned"), 0, QString());
        }
    } catch (const ELinkorError& error) {
        failure.emplace(error.Message(), error.Action(), error.Code(), error.Mnemonic());
        data.Clear();
        const bool dropped =
            (error.Code() >= SocketCode::NetworkDown && error.Code() <= SocketCode::Shutdown) ||
            error.Action() == QStringLiteral("connection lost");
        if (dropped) {
            SetConnected(false);
        }
    } catch (...) {
        // Not the server's word: a parameter that cannot be composed, a
        // failure below the transport.
        otherFailure = std::current_exception();
    }

    FLastReplyBytes = data.Size();
    LetGoOfLongResultsSoon();
    // The thread's pool keeps the blocks of a long reply's lines for the
    // next; a reply without such lines lets them go.
    if (data.TookLineBlocks()) {
        FLinesInPool = true;
    } else if (FLinesInPool) {
        FLinesInPool = false;
        LineBlocks::LetGoOfPool();
    }
    QString text;
    {
        // However the call ends, OnRPCCall included, the parameters go.
        struct FinishCall {
            TRPCLinkor& component;
            ~FinishCall() {
                if (component.FClearParameters) {
                    component.FParam->Clear();
                }
            }
        } finish{*this};
        if (wholeText) {
            text = data.TakeText(codePage);
        }
        if (OnRPCCall) {
            FOnCallResultStr = text;
            OnRPCCall(*this);
        }
        if (wholeText) {
            emit callFinished(text);
        }
    }
    if (otherFailure) {
        if (FConnecting) {
            // The connect reports it, once.
            std::rethrow_exception(otherFailure);
        }
        RouteFailure(otherFailure);
        return QString();
    }
    if (failure && FConnecting && FTransport->Stalled()) {
        // A server that stalls during the sign-on ends the connect at its
        // first time-out, whatever the route: no later road could use this
        // connection, and the connect reports the failure once.
        throw *failure;
    }
    if (failure && RouteFailure(*failure)) {
        return QString();
    }
    if (lines == nullptr) {
        if (wholeText || data.IsEmpty()) {
            return text;
        }
        if (data.Size() > KeptReplyBytes) {
            FRecycledText.clear();
            return data.TakeText(codePage);
        }
        data.TakeTextInto(FRecycledText, codePage);
        if (FarTooLarge(FRecycledText.capacity(), FRecycledText.size(), FittedBeyondChars)) {
            const QString fitted(FRecycledText.constData(), FRecycledText.size());
            FRecycledText = QString();
            return fitted;
        }
        return FRecycledText;
    }
    if (wholeText) {
        lines->append(SplitResultLines(text));
    } else if (reusable != nullptr) {
        data.TakeLinesInto(*lines, codePage, *reusable);
    } else {
        data.TakeLinesInto(*lines, codePage);
    }
    return QString();
}

void TRPCLinkor::connectNotify(const QMetaMethod& signal) {
    if (signal == CallFinishedSignal()) {
        FCallFinishedConnected.store(true, std::memory_order_relaxed);
    }
    if (signal == ResultsChangedSignal()) {
        FResultsChangedConnected.store(true, std::memory_order_relaxed);
    }
    QObject::connectNotify(signal);
}

QString TRPCLinkor::pchCall() {
    return RunCall(nullptr);
}

// Only after a long reply: a short call never touches the timer, and a run
// of long ones starts it once.
void TRPCLinkor::LetGoOfLongResultsSoon() {
    if (FLastReplyBytes <= FittedBeyondChars || QAbstractEventDispatcher::instance() == nullptr) {
        return;
    }
    FLastLongResultMs = SteadyMilliseconds();
    if (FLetGoOfLongResults == nullptr) {
        FLetGoOfLongResults = new QTimer(this);
        FLetGoOfLongResults->setSingleShot(true);
        connect(FLetGoOfLongResults, &QTimer::timeout, this, &TRPCLinkor::LetGoOfLongResults);
    }
    if (!FLetGoOfLongResults->isActive()) {
        FLetGoOfLongResults->start(LongResultsKeptMs);
    }
}

// The caller's own results stay: only the component's hold on them goes,
// and the blocks of their lines go with the last line.
void TRPCLinkor::LetGoOfLongResults() {
    const qint64 since = SteadyMilliseconds() - FLastLongResultMs;
    if (since < LongResultsKeptMs) {
        FLetGoOfLongResults->start(int(LongResultsKeptMs - since));
        return;
    }
    FRecycledText = QString();
    FSpareLines = QStringList();
    FLinesInPool = false;
    LineBlocks::LetGoOfPool();
}

QString TRPCLinkor::strCall() {
    return pchCall();
}

void TRPCLinkor::lstCall(QStringList& OutputBuffer) {
    // The last call's lines take this call's where the caller has let go of
    // them; a call inside a call (from a handler) finds none to take.
    QStringList reusable;
    if (FSpareLines.isDetached()) {
        reusable.swap(FSpareLines);
    }
    FSpareLines = QStringList();
    QStringList lines;
    RunCall(&lines, &reusable);
    ReleaseLines(reusable);
    FitLines(lines);
    OutputBuffer = lines;
    if (lines.size() <= KeptResultLines && FLastReplyBytes <= KeptReplyBytes) {
        FSpareLines = std::move(lines);
    }
}

QStringList TRPCLinkor::lstCall() {
    QStringList lines;
    lstCall(lines);
    return lines;
}

void TRPCLinkor::Call() {
    // A call inside a call (from a handler) finds the spare list in use.
    if (!FClearResults || !FSpareResults.isEmpty()) {
        if (FClearResults) {
            FResults.clear();
        }
        RunCall(&FResults);
        NotifyResultsAfterCall();
        return;
    }
    // Results are empty from here on, as after clearing them; the last
    // call's strings wait in the spare list to take this call's lines.
    FResults.swap(FSpareResults);
    struct ReleaseSpare {
        QStringList& spare;
        // A short array stays for the next call's lines; a long one goes.
        ~ReleaseSpare() {
            ReleaseLines(spare);
            if (spare.capacity() > FittedBeyondLines) {
                spare = QStringList();
            }
        }
    } releaseSpare{FSpareResults};
    RunCall(&FResults, &FSpareResults);
    FitLines(FResults);
    NotifyResultsAfterCall();
}

void TRPCLinkor::NotifyResultsAfterCall() {
    if (FResultsChangedConnected.load(std::memory_order_relaxed)) {
        emit resultsChanged();
    }
}
