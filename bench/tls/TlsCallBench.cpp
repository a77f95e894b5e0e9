// A small echo call through TRPCLinkor::strCall over TLS beside the same call
// in clear, in the same run, each against its own demo server on loopback.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "DemoServerProcess.h"
#include "linkor/base/MFunStr.h"
#include "linkor/client/Trpcl.h"
#include "linkor/wire/ServerProcedures.h"
#include "linkor/wire/TlsSettings.h"

namespace {

struct Fixture {
    QTemporaryDir registry;
    QTemporaryDir certificates;
    DemoServerProcess clear;
    DemoServerProcess tls;
    std::unique_ptr<TRPCLinkor> clearClient;
    std::unique_ptr<TRPCLinkor> tlsClient;
    QString error;
};

Fixture* fixture = nullptr;

std::unique_ptr<TRPCLinkor> SignedOn(int port, QString& error) {
    auto component = std::make_unique<TRPCLinkor>();
    component->SetServer(QStringLiteral("127.0.0.1"));
    component->SetListenerPort(port);
    component->SetAccessVerifyCodes(QStringLiteral("DEMO1;DEMOVER1!"));
    component->SetShowErrorMsgs(TShowErrorMsgs::semQuiet);
    component->SetConnected(true);
    if (!component->Connected() || !component->CreateContext(ExampleContext)) {
        error = component->RPCLError();
        return nullptr;
    }
    return component;
}

bool SetUp(Fixture& f) {
    qputenv("LINKOR_REGISTRY_DIR", f.registry.path().toLocal8Bit());
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(LINKOR_MAKE_DEMO_TLS), f.certificates.path()});
    if (!script.waitForFinished(60'000) || script.exitCode() != 0) {
        f.error = QStringLiteral("make-demo-tls.sh failed");
        return false;
    }
    const QString dir = f.certificates.path();
    DemoServerProcess::Options tlsOptions;
    tlsOptions.extraArguments = {QStringLiteral("--tls-cert"), dir + QStringLiteral("/server.pem"),
                                 QStringLiteral("--tls-key"), dir + QStringLiteral("/server.key")};
    if (!f.clear.Start() || !f.tls.Start(tlsOptions)) {
        f.error = f.clear.Error() + f.tls.Error();
        return false;
    }
    f.clearClient = SignedOn(f.clear.Port(), f.error);
    TlsSettings settings;
    settings.enabled = true;
    settings.caFile = dir + QStringLiteral("/ca.pem");
    SetProcessTlsSettings(settings);
    f.tlsClient = SignedOn(f.tls.Port(), f.error);
    SetProcessTlsSettings(std::nullopt);
    return f.clearClient && f.tlsClient;
}

void Echo1(TRPCLinkor& component) {
    component.SetRemoteProcedure(ServerProcedure::ExampleEchoString);
    component.Param()[0]->SetPType(TParamType::literal);
    component.Param()[0]->SetValue(QStringLiteral("twelve bytes"));
    benchmark::DoNotOptimize(component.strCall());
}

void Echo(benchmark::State& state, TRPCLinkor& component) {
    for (auto _ : state) {
        Echo1(component);
    }
}

void BM_SmallCallInClear(benchmark::State& state) {
    Echo(state, *fixture->clearClient);
}
void BM_SmallCallOverTls(benchmark::State& state) {
    Echo(state, *fixture->tlsClient);
}

// A new connection each time: connect, handshake, sign-on, context, one
// echo. The TLS one differs by the TLS handshake and whatever the client
// prepares for it.
void FirstCall(benchmark::State& state, int port, bool tls) {
    if (tls) {
        TlsSettings settings;
        settings.enabled = true;
        settings.caFile = fixture->certificates.path() + QStringLiteral("/ca.pem");
        SetProcessTlsSettings(settings);
    }
    for (auto _ : state) {
        QString error;
        std::unique_ptr<TRPCLinkor> component = SignedOn(port, error);
        if (!component) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        Echo1(*component);
    }
    SetProcessTlsSettings(std::nullopt);
}

void BM_FirstCallInClear(benchmark::State& state) {
    FirstCall(state, fixture->clear.Port(), false);
}
void BM_FirstCallOverTls(benchmark::State& state) {
    FirstCall(state, fixture->tls.Port(), true);
}

BENCHMARK(BM_SmallCallInClear)->MinTime(1.0);
BENCHMARK(BM_SmallCallOverTls)->MinTime(1.0);
BENCHMARK(BM_FirstCallInClear)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FirstCallOverTls)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto f = std::make_unique<Fixture>();
    if (!SetUp(*f)) {
        std::fprintf(stderr, "tls_call_bench: %s\n", qPrintable(f->error));
        return 1;
    }
    fixture = f.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    f->clearClient.reset();
    f->tlsClient.reset();
    return 0;
}
