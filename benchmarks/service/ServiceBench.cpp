// Throughput and latency of the coordination service, next to a bare line-echo server on the same event loop (the
// limit the framework sets), and the memory an idle connection costs the service process.
//
// Each server runs in a thread of its own with its own event loop; the clients run in the main thread, each with
// one request in flight (send, wait for the answer line, send again). Both servers get the same request line: the
// encrypted "GetDateTime" packet. The clients only split lines, so their cost is the same for both servers.

#include "foundation/LineBuffer.h"
#include "foundation/LineSocket.h"
#include "foundation/Pack.h"
#include "foundation/PackLine.h"
#include "foundation/TransportKey.h"
#include "service/SrvCon.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

// Measures the coordination service's request rate and 99th-percentile latency against a line-echo
// server, and the resident memory each idle connection adds to a separately launched service
// process. For each run, BM_Requests builds a ServerThread, whose constructor blocks until run()
// has a listening port. drive() then keeps one request per client in flight on the main thread's
// event loop, first during a warm-up and then during the counted time. Results go into the shared
// results map and bytesPerIdleConnection, which main prints only after the benchmark library has
// finished every run.
constexpr double MeasureSeconds = 3.0;
constexpr double WarmupSeconds = 0.5;

// A server on 127.0.0.1 living in its own thread.
class ServerThread : public QThread
{
public:
    enum class Kind { Service, Echo };

    explicit ServerThread(Kind kind) : m_kind(kind)
    {
        // The future is taken before start(), so get() blocks until run() has a listening port to
        // hand over.
        std::future<quint16> port = m_port.get_future();
        start();
        m_portValue = port.get();
    }
    ~ServerThread() override
    {
        // quit() ends exec() in run(); for the service, run() then calls Stop(), and wait()
        // returns only after that, so both servers are torn down in their own thread.
        quit();
        wait();
    }
    quint16 port() const { return m_portValue; }

protected:
    void run() override
    {
        if (m_kind == Kind::Service) {
            // The server is created inside run(), so its sockets belong to this thread's event
            // loop rather than to the main thread.
            TSrvCon srv(TransportKey::Default());
            // Port 0 lets the system choose a free port, which Port() reads back.
            srv.Start(0, QHostAddress::LocalHost);
            m_port.set_value(srv.Port());
            exec();
            srv.Stop();
        } else {
            EchoServer echo;
            echo.listen(QHostAddress::LocalHost, 0);
            echo.setListenBacklogSize(1024);
            m_port.set_value(echo.serverPort());
            exec();
        }
    }

private:
    // Sends every line back as it came; the same line splitting as the service, nothing else.
    class EchoServer : public QTcpServer
    {
    protected:
        void incomingConnection(qintptr fd) override
        {
            // The socket is parented to the server and freed through deleteLater once it
            // disconnects.
            auto *s = new TLineSocket(this);
            s->setSocketDescriptor(fd);
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            // Every complete line is answered; a partial line stays in Lines until more bytes
            // arrive.
            connect(s, &QIODevice::readyRead, s, [s] {
                s->Lines.Append(s->readAll());
                QByteArray line;
                while (s->Lines.Take(line) == TLineBuffer::Result::Line)
                    s->write(line + "\r\n");
            });
            connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
        }
    };

    Kind m_kind;
    std::promise<quint16> m_port;
    quint16 m_portValue = 0;
};

struct Result
{
    double rps = 0;
    double p99us = 0;
};

QByteArray requestLine()
{
    TCrypt crypt;
    TCryptKey key = crypt.GenKeyRC2Pas(crypt.AcquireContextForce(QStringLiteral("bench")), TransportKey::Default());
    TPack p;
    p.AddCom(QStringLiteral("GetDateTime"));
    p.AddInt(QStringLiteral("InRetId"), 1);
    return PackLine::Encode(p, key);
}

// `clients` connections with one request in flight each, for the warm-up and then the measured time.
Result drive(quint16 port, int clients, bool greeting)
{
    const QByteArray request = requestLine();
    // ready marks a client that counts as connected; pending holds bytes of an answer line not yet
    // complete.
    struct Client
    {
        QTcpSocket socket;
        qint64 sentAt = 0;
        bool ready = false;
        QByteArray pending;
    };
    std::vector<std::unique_ptr<Client>> cs;
    QElapsedTimer clock;
    clock.start();
    bool measuring = false;
    qint64 done = 0;
    std::vector<qint64> latencies;
    // 1 << 20 is 1,048,576 slots, so push_back seldom has to reallocate while latencies are being
    // recorded.
    latencies.reserve(1 << 20);
    int connected = 0;

    for (int i = 0; i < clients; ++i) {
        cs.push_back(std::make_unique<Client>());
        Client *c = cs.back().get();
        c->socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The echo server sends no greeting, so the connection alone makes the client ready; with
        // the service, the first line received does so further down.
        QObject::connect(&c->socket, &QAbstractSocket::connected, [&, c] {
            if (!greeting) {
                c->ready = true;
                ++connected;
            }
        });
        QObject::connect(&c->socket, &QIODevice::readyRead, [&, c] {
            c->pending += c->socket.readAll();
            qsizetype at;
            // Removing at + 2 drops the line and its CRLF: for "ok\r\nx", at is 2, four bytes go
            // and "x" waits for the rest.
            while ((at = c->pending.indexOf("\r\n")) >= 0) {
                c->pending.remove(0, at + 2);
                // The service's greeting line is skipped and is neither counted nor answered with
                // a request.
                if (!c->ready) {
                    c->ready = true;
                    ++connected;
                    continue;
                }
                // Each answer sends the next request at once, which keeps exactly one request in
                // flight per client; during the warm-up the cycle runs but nothing is counted.
                const qint64 now = clock.nsecsElapsed();
                if (measuring) {
                    ++done;
                    latencies.push_back(now - c->sentAt);
                }
                c->sentAt = now;
                c->socket.write(request);
            }
        });
        c->socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // connected is raised by the handlers above, so this loop returns once every client is ready.
    while (connected < clients)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // No request is sent until all clients are connected.
    for (auto &c : cs) {
        c->sentAt = clock.nsecsElapsed();
        c->socket.write(request);
    }
    auto runFor = [](double seconds) {
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(WarmupSeconds);
    measuring = true;
    const qint64 start = clock.nsecsElapsed();
    runFor(MeasureSeconds);
    measuring = false;
    // The elapsed time is measured rather than assumed, because the timer may fire late.
    const double elapsed = double(clock.nsecsElapsed() - start) / 1e9;

    Result r;
    r.rps = double(done) / elapsed;
    if (!latencies.empty()) {
        // For 200,000 samples k is 198,000; the min keeps k a valid index, so a single sample
        // gives k = 0.
        const size_t k = std::min(latencies.size() - 1, size_t(double(latencies.size()) * 0.99));
        // nth_element puts at k the value a full sort would put there, without sorting the rest.
        std::nth_element(latencies.begin(), latencies.begin() + qsizetype(k), latencies.end());
        r.p99us = double(latencies[k]) / 1000.0;
    }
    // The connections are aborted before the ServerThread destructor stops the server.
    for (auto &c : cs)
        c->socket.abort();
    return r;
}

std::map<std::pair<bool, int>, Result> results;

void BM_Requests(benchmark::State &state, bool service)
{
    const int clients = int(state.range(0));
    for (auto _ : state) {
        ServerThread server(service ? ServerThread::Kind::Service : ServerThread::Kind::Echo);
        const Result r = drive(server.port(), clients, service);
        // The reported time is fixed at MeasureSeconds; the setup and the warm-up are left out.
        state.SetIterationTime(MeasureSeconds);
        state.counters["req_per_s"] = r.rps;
        state.counters["p99_us"] = r.p99us;
        // A later run with the same kind and client count overwrites the earlier entry.
        results[{service, clients}] = r;
    }
}

// Returns the VmRSS figure in kB, or -1 when the file cannot be opened or has no such line:
// "VmRSS:   12345 kB" gives 12345.
qint64 rssKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The value -1 means not measured, and main prints the figure only when it is at least 0.
double bytesPerIdleConnection = -1;

// The resident memory the service process grows by for each connected, silent client.
void BM_IdleConnectionMemory(benchmark::State &state)
{
    const int clients = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        QFile ini(dir.filePath(QStringLiteral("server.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Info]\nPort=" + QByteArray::number(port) + "\n");
        ini.close();
        QProcess service;
        service.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("coordservice")),
                      {QStringLiteral("--config"), ini.fileName()});
        service.waitForStarted();
        // Warm the service up with one connection, so that its first-use allocations are not counted.
        auto connectAll = [&](int n) {
            std::vector<std::unique_ptr<QTcpSocket>> sockets;
            int greeted = 0;
            for (int i = 0; i < n; ++i) {
                sockets.push_back(std::make_unique<QTcpSocket>());
                QTcpSocket *s = sockets.back().get();
                QObject::connect(s, &QIODevice::readyRead, [&greeted, s] {
                    s->readAll();
                    ++greeted;
                });
                // The service may not be listening yet right after waitForStarted, so each socket
                // tries up to 100 times, waiting up to 1 s per try plus 20 ms after a failure.
                for (int attempt = 0; attempt < 100 && s->state() != QAbstractSocket::ConnectedState; ++attempt) {
                    s->connectToHost(QHostAddress::LocalHost, port);
                    if (!s->waitForConnected(1000))
                        QThread::msleep(20);
                }
            }
            // greeted counts readyRead signals across all sockets, not lines.
            while (greeted < n)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return sockets;
        };
        auto warm = connectAll(1);
        // The pauses give the service time to finish handling the connections before its memory is
        // read.
        QThread::msleep(300);
        const qint64 before = rssKb(service.processId());
        auto idle = connectAll(clients);
        QThread::msleep(500);
        const qint64 after = rssKb(service.processId());
        // kB are turned into bytes per client: a growth of 2,000 kB over 1,000 clients gives 2,048
        // bytes.
        bytesPerIdleConnection = double(after - before) * 1024.0 / clients;
        state.counters["bytes_per_conn"] = bytesPerIdleConnection;
        state.SetIterationTime(1);
        idle.clear();
        warm.clear();
        service.terminate();
        service.waitForFinished();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The soft limit on open files is raised to the hard limit, since the run with 1,000 clients
    // opens each socket in this process.
    rlimit rl{};
    getrlimit(RLIMIT_NOFILE, &rl);
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_NOFILE, &rl);

    // Each client count is registered for both servers with a single iteration, so main can pair
    // their results afterwards.
    for (int n : {1, 100, 1000}) {
        benchmark::RegisterBenchmark("Service/GetDateTime", BM_Requests, true)->Arg(n)->Iterations(1)->UseManualTime();
        benchmark::RegisterBenchmark("Echo/Line", BM_Requests, false)->Arg(n)->Iterations(1)->UseManualTime();
    }
    benchmark::RegisterBenchmark("Service/IdleConnectionMemory", BM_IdleConnectionMemory)
        ->Arg(1000)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (int n : {1, 100, 1000}) {
        const auto s = results.find({true, n});
        const auto e = results.find({false, n});
        if (s == results.end() || e == results.end())
            continue;
        std::printf("clients %4d: service %9.0f req/s, p99 %8.0f us; echo %9.0f req/s, p99 %8.0f us\n", n,
                    s->second.rps, s->second.p99us, e->second.rps, e->second.p99us);
        // The throughput ratio is printed only for the 1,000-client pair.
        if (n == 1000)
            std::printf("ratio service_vs_echo_throughput_1000_clients %.3f goal 0.5\n",
                        s->second.rps / e->second.rps);
    }
    if (bytesPerIdleConnection >= 0)
        std::printf("memory per idle connection: %.0f bytes\n", bytesPerIdleConnection);
    return 0;
}
