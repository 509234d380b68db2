#include "board/RedisReplayQueue.h"

#include <hiredis/hiredis.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "board/RedisReply.h"
#include "board/Secrets.h"
#include "board/Store.h"
#include "platform/text/TextUtil.h"

namespace board {

namespace {

using nlohmann::json;

const char* const GROUP = "replayers";
// A blocking read waits this long, so that a stop is seen soon.
constexpr long BLOCK_MS = 1000;


bool IsArray(const redisReply* r) { return r && r->type == REDIS_REPLY_ARRAY; }

// Queues the job unless a verdict is kept or the same record is in flight; either way this
// server's reply stream joins the waiters. Atomic, so a verdict cannot slip between the check
// and the join. KEYS: verdict, running, waiters, jobs. ARGV: reply stream, backlog cap, running
// and waiters lifetime (ms), key, record, version, seed, frames, timeout, processor seconds.
const char* const JOIN_SCRIPT = R"(
local v = redis.call('GET', KEYS[1])
if v then return {'verdict', v} end
if redis.call('EXISTS', KEYS[2]) == 0 then
  if redis.call('XLEN', KEYS[4]) >= tonumber(ARGV[2]) then return {'full'} end
  local id = redis.call('XADD', KEYS[4], '*', 'key', ARGV[4], 'record', ARGV[5],
                        'version', ARGV[6], 'seed', ARGV[7], 'frames', ARGV[8], 'timeout', ARGV[9],
                        'cpu', ARGV[10])
  redis.call('SET', KEYS[2], id, 'PX', ARGV[3])
end
redis.call('SADD', KEYS[3], ARGV[1])
redis.call('PEXPIRE', KEYS[3], ARGV[3])
return {'waiting'}
)";

// Acknowledges and deletes job ARGV[2], and unless a verdict is kept already keeps this one
// (for ARGV[4] s; 0: not kept, as for a job no worker could run) and sends it to every waiter.
// KEYS: verdict, running, waiters, jobs. ARGV: group, job id, verdict, keep seconds, key,
// reply stream lifetime (s).
const char* const VERDICT_SCRIPT = R"(
redis.call('XACK', KEYS[4], ARGV[1], ARGV[2])
redis.call('XDEL', KEYS[4], ARGV[2])
if redis.call('GET', KEYS[2]) == ARGV[2] then redis.call('DEL', KEYS[2]) end
if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end
if tonumber(ARGV[4]) > 0 then redis.call('SET', KEYS[1], ARGV[3], 'EX', ARGV[4]) end
for _, s in ipairs(redis.call('SMEMBERS', KEYS[3])) do
  redis.call('XADD', s, 'MAXLEN', '~', '1000', '*', 'key', ARGV[5], 'verdict', ARGV[3])
  redis.call('EXPIRE', s, ARGV[6])
end
redis.call('DEL', KEYS[3])
return 1
)";

std::string VerdictText(const ReplayResult& r, bool lost) {
    return json{{"finished", r.finished}, {"score", r.score},    {"error", r.error},
                {"frames", r.frames},     {"cpu", r.cpuSeconds}, {"lost", lost}}
        .dump();
}

// The result a verdict carries; false in `answered` when no worker could replay the job.
ReplayResult ReadVerdict(const std::string& text, bool& answered) {
    const json v = json::parse(text, nullptr, false);
    answered = v.is_object() && !v.value("lost", true);
    ReplayResult r;
    if (!answered) return r;
    r.finished = v.value("finished", false);
    r.score = v.value("score", 0LL);
    r.error = v.value("error", std::string());
    r.frames = v.value("frames", 0L);
    r.cpuSeconds = v.value("cpu", 0.0);
    return r;
}

// The fields of a stream entry's field list, by name.
std::map<std::string, std::string> Fields(const redisReply* list) {
    std::map<std::string, std::string> out;
    if (!IsArray(list)) return out;
    for (size_t i = 0; i + 1 < list->elements; i += 2)
        out[Str(list->element[i])] = Str(list->element[i + 1]);
    return out;
}

}  // namespace

bool ParseRedisAddress(const std::string& where, std::string& host, int& port) {
    const std::string scheme = "redis://";
    if (where.rfind(scheme, 0) != 0) return false;
    const std::string address = where.substr(scheme.size());
    const size_t colon = address.rfind(':');
    host = colon == std::string::npos ? address : address.substr(0, colon);
    const std::optional<int64_t> number = fc::ParseWholeNumber(
        colon == std::string::npos ? "6379" : address.substr(colon + 1), 1, 65535);
    if (host.empty() || !number) return false;
    port = static_cast<int>(*number);
    return true;
}

// One hiredis connection, made again on the next call after it broke.
class RedisConnection final {
public:
    RedisConnection(std::string host, int port) : m_host(std::move(host)), m_port(port) {}
    ~RedisConnection() {
        if (m_context) redisFree(m_context);
    }
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    /// Throws StoreError when Redis cannot be reached or answers with an error.
    Reply Run(const std::vector<std::string>& args) {
        if (!m_context) Connect();
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const std::string& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        void* raw =
            redisCommandArgv(m_context, static_cast<int>(args.size()), argv.data(), lengths.data());
        if (!raw) {
            const std::string why = m_context->errstr;
            redisFree(m_context);
            m_context = nullptr;
            throw StoreError("redis: " + why);
        }
        Reply reply(static_cast<redisReply*>(raw));
        if (reply->type == REDIS_REPLY_ERROR)
            throw StoreError("redis: " + std::string(reply->str, reply->len));
        return reply;
    }

private:
    void Connect() {
        redisContext* c = redisConnectWithTimeout(m_host.c_str(), m_port, timeval{2, 0});
        if (!c || c->err) {
            const std::string why = c ? c->errstr : "out of memory";
            if (c) redisFree(c);
            throw StoreError("redis at " + m_host + ":" + std::to_string(m_port) + ": " + why);
        }
        // Longer than a blocking read.
        redisSetTimeout(c, timeval{5, 0});
        m_context = c;
    }

    std::string m_host;
    int m_port;
    redisContext* m_context = nullptr;
};

namespace {

// The group on the jobs stream, made with the stream when neither is there yet.
void MakeGroup(RedisConnection& c, const std::string& jobs) {
    try {
        c.Run({"XGROUP", "CREATE", jobs, GROUP, "0", "MKSTREAM"});
    } catch (const StoreError& e) {
        if (std::string(e.what()).find("BUSYGROUP") == std::string::npos) throw;
    }
}

// Takes out of the group the consumers of workers long gone (killed: a stopped one leaves by
// itself) once their jobs went to others. A live worker reads every second, and one taken out
// by mistake comes back with its next read.
void ForgetGoneConsumers(RedisConnection& c, const std::string& jobs) {
    constexpr long long GONE_MS = 10LL * 60 * 1000;
    Reply r = c.Run({"XINFO", "CONSUMERS", jobs, GROUP});
    for (size_t i = 0; IsArray(r.get()) && i < r->elements; ++i) {
        std::map<std::string, long long> numbers;
        std::string name;
        const redisReply* info = r->element[i];
        for (size_t j = 0; IsArray(info) && j + 1 < info->elements; j += 2) {
            const std::string field = Str(info->element[j]);
            if (field == "name")
                name = Str(info->element[j + 1]);
            else if (info->element[j + 1]->type == REDIS_REPLY_INTEGER)
                numbers[field] = info->element[j + 1]->integer;
        }
        if (!name.empty() && numbers["pending"] == 0 && numbers["idle"] > GONE_MS)
            c.Run({"XGROUP", "DELCONSUMER", jobs, GROUP, name});
    }
}

}  // namespace

RedisReplayQueue::RedisReplayQueue(const RedisQueueSettings& settings)
    : m_settings(settings),
      m_replies(settings.prefix + "replay:replies:" + RandomHex(8)),
      m_send(std::make_unique<RedisConnection>(settings.host, settings.port)) {}

std::unique_ptr<RedisReplayQueue> RedisReplayQueue::Open(const RedisQueueSettings& settings,
                                                         std::string& error) {
    std::unique_ptr<RedisReplayQueue> queue(new RedisReplayQueue(settings));
    try {
        MakeGroup(*queue->m_send, settings.prefix + "replay:jobs");
    } catch (const StoreError& e) {
        error = e.what();
        return nullptr;
    }
    queue->m_listener = std::thread([q = queue.get()] { q->Listen(); });
    return queue;
}

RedisReplayQueue::~RedisReplayQueue() {
    m_stopping = true;
    if (m_listener.joinable()) m_listener.join();
    for (auto& [key, w] : m_waiting)
        w.promise.set_exception(
            std::make_exception_ptr(ReplayUnanswered("the server is stopping")));
}

std::optional<std::shared_future<ReplayResult>> RedisReplayQueue::Run(const std::string& key,
                                                                      const ReplayJob& job) {
    std::shared_future<ReplayResult> result;
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_waiting.find(key); found != m_waiting.end()) return found->second.result;
        // Waiting before the job is sent: the verdict may come back at once.
        Waiting& w = m_waiting[key];
        w.result = w.promise.get_future().share();
        w.deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(m_settings.waitMs);
        result = w.result;
    }
    const std::string k = m_settings.prefix + "replay:";
    // Long enough for every delivery of the job to run out.
    const long runningMs =
        m_settings.waitMs +
        m_settings.maxDeliveries * (m_settings.claimAfterMs + 1000L * job.timeoutSeconds);
    try {
        Reply r;
        {
            std::lock_guard lock(m_sendMutex);
            r = m_send->Run({"EVAL", JOIN_SCRIPT, "4", k + "verdict:" + key, k + "running:" + key,
                             k + "waiters:" + key, k + "jobs", m_replies,
                             std::to_string(m_settings.backlogCap), std::to_string(runningMs), key,
                             job.record, std::to_string(job.version), std::to_string(job.seed),
                             std::to_string(job.maxFrames), std::to_string(job.timeoutSeconds),
                             std::to_string(job.cpuSeconds)});
        }
        const std::string what = IsArray(r.get()) && r->elements > 0 ? Str(r->element[0]) : "";
        if (what == "verdict") {
            Settle(key, Str(r->element[1]));
        } else if (what == "full") {
            std::lock_guard lock(m_mutex);
            if (auto w = m_waiting.find(key); w != m_waiting.end()) {
                w->second.promise.set_exception(
                    std::make_exception_ptr(ReplayUnanswered("too many replays waiting")));
                m_waiting.erase(w);
            }
            return std::nullopt;
        } else if (what != "waiting") {
            throw StoreError("redis: odd answer to a replay job");
        }
    } catch (const StoreError&) {
        std::lock_guard lock(m_mutex);
        if (auto w = m_waiting.find(key); w != m_waiting.end()) {
            w->second.promise.set_exception(std::current_exception());
            m_waiting.erase(w);
        }
    }
    return result;
}

void RedisReplayQueue::Settle(const std::string& key, const std::string& verdict) {
    bool answered = false;
    ReplayResult result = ReadVerdict(verdict, answered);
    std::lock_guard lock(m_mutex);
    auto w = m_waiting.find(key);
    if (w == m_waiting.end()) return;  // gave up, or a second copy's verdict
    if (answered)
        w->second.promise.set_value(std::move(result));
    else
        w->second.promise.set_exception(
            std::make_exception_ptr(ReplayUnanswered("no worker could replay the record")));
    m_waiting.erase(w);
}

void RedisReplayQueue::Listen() {
    RedisConnection c(m_settings.host, m_settings.port);
    // The stream is this server's alone and new: everything in it is for this server.
    std::string last = "0";
    while (!m_stopping) {
        try {
            Reply r = c.Run({"XREAD", "COUNT", "100", "BLOCK", std::to_string(BLOCK_MS), "STREAMS",
                             m_replies, last});
            if (IsArray(r.get()) && r->elements > 0 && IsArray(r->element[0]) &&
                r->element[0]->elements == 2) {
                const redisReply* entries = r->element[0]->element[1];
                for (size_t i = 0; IsArray(entries) && i < entries->elements; ++i) {
                    const redisReply* e = entries->element[i];
                    if (!IsArray(e) || e->elements != 2) continue;
                    last = Str(e->element[0]);
                    std::map<std::string, std::string> f = Fields(e->element[1]);
                    Settle(f["key"], f["verdict"]);
                }
            }
        } catch (const StoreError&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        // Those waiting past their deadline are asked to try again; the job stays queued, and
        // a retry joins it.
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(m_mutex);
        for (auto w = m_waiting.begin(); w != m_waiting.end();) {
            if (w->second.deadline > now) {
                ++w;
                continue;
            }
            w->second.promise.set_exception(
                std::make_exception_ptr(ReplayUnanswered("no verdict in time")));
            w = m_waiting.erase(w);
        }
    }
}

RedisReplayWorkers::RedisReplayWorkers(const RedisQueueSettings& settings,
                                       std::map<int, std::string> games, int workers)
    : m_settings(settings), m_games(std::move(games)) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    m_name = std::string(host) + "-" + std::to_string(::getpid()) + "-" + RandomHex(3);
    for (int i = 0; i < workers; ++i) m_threads.emplace_back([this, i] { Work(i); });
    m_toucher = std::thread([this] { Touch(); });
}

RedisReplayWorkers::~RedisReplayWorkers() {
    m_stopping = true;
    for (std::thread& t : m_threads) t.join();
    {
        std::lock_guard lock(m_runningMutex);
        m_stopWake.notify_all();
    }
    m_toucher.join();
}

void RedisReplayWorkers::Touch() {
    RedisConnection c(m_settings.host, m_settings.port);
    const std::string jobs = m_settings.prefix + "replay:jobs";
    const auto every =
        std::chrono::milliseconds(std::clamp(m_settings.claimAfterMs / 4, 100L, 5000L));
    auto nextSweep = std::chrono::steady_clock::now();
    std::unique_lock lock(m_runningMutex);
    while (!m_stopping) {
        m_stopWake.wait_for(lock, every);
        const std::map<std::string, std::string> running = m_running;
        lock.unlock();
        try {
            // JUSTID: the delivery count stays as it is.
            for (const auto& [id, consumer] : running)
                c.Run({"XCLAIM", jobs, GROUP, consumer, "0", id, "JUSTID"});
            if (std::chrono::steady_clock::now() >= nextSweep) {
                ForgetGoneConsumers(c, jobs);
                nextSweep = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            }
        } catch (const StoreError&) {
        }
        lock.lock();
    }
}

void RedisReplayWorkers::Work(int index) {
    RedisConnection c(m_settings.host, m_settings.port);
    const std::string consumer = m_name + "-" + std::to_string(index);
    const std::string k = m_settings.prefix + "replay:";
    const std::string jobs = k + "jobs";
    bool grouped = false;
    while (!m_stopping) {
        try {
            if (!grouped) MakeGroup(c, jobs);
            grouped = true;
            // A job whose worker went quiet first: it has waited longest.
            bool claimed = true;
            Reply r = c.Run({"XAUTOCLAIM", jobs, GROUP, consumer,
                             std::to_string(m_settings.claimAfterMs), "0-0", "COUNT", "1"});
            const redisReply* entry = nullptr;
            if (IsArray(r.get()) && r->elements >= 2 && IsArray(r->element[1]) &&
                r->element[1]->elements > 0)
                entry = r->element[1]->element[0];
            if (!entry) {
                claimed = false;
                r = c.Run({"XREADGROUP", "GROUP", GROUP, consumer, "COUNT", "1", "BLOCK",
                           std::to_string(BLOCK_MS), "STREAMS", jobs, ">"});
                if (IsArray(r.get()) && r->elements > 0 && IsArray(r->element[0]) &&
                    r->element[0]->elements == 2 && IsArray(r->element[0]->element[1]) &&
                    r->element[0]->element[1]->elements > 0)
                    entry = r->element[0]->element[1]->element[0];
            }
            if (!IsArray(entry) || entry->elements != 2) continue;
            const std::string id = Str(entry->element[0]);
            std::map<std::string, std::string> f = Fields(entry->element[1]);
            const std::string key = f["key"];
            ReplayResult result;
            bool lost = false;
            long long deliveries = 1;
            if (claimed) {
                Reply p = c.Run({"XPENDING", jobs, GROUP, id, id, "1"});
                if (IsArray(p.get()) && p->elements == 1 && IsArray(p->element[0]) &&
                    p->element[0]->elements == 4)
                    deliveries = p->element[0]->element[3]->integer;
            }
            const std::optional<int64_t> version = fc::ParseWholeNumber(f["version"], 0, 1000000);
            const auto game = version ? m_games.find(static_cast<int>(*version)) : m_games.end();
            if (deliveries > m_settings.maxDeliveries) {
                result.error =
                    "the replay was cut short " + std::to_string(deliveries - 1) + " times";
            } else if (game == m_games.end()) {
                // Not the record's fault: its sender is asked to try again.
                lost = true;
            } else {
                ReplaySettings settings;
                settings.game = game->second;
                settings.seed = fc::ParseWholeNumber(f["seed"], 0, INT64_MAX).value_or(0);
                settings.maxFrames =
                    static_cast<long>(fc::ParseWholeNumber(f["frames"], 0, INT64_MAX).value_or(0));
                settings.timeoutSeconds =
                    static_cast<int>(fc::ParseWholeNumber(f["timeout"], 1, 86400).value_or(60));
                settings.cpuSeconds = static_cast<int>(
                    fc::ParseWholeNumber(f["cpu"], 1, 86400).value_or(settings.timeoutSeconds));
                {
                    std::lock_guard lock(m_runningMutex);
                    m_running[id] = consumer;
                }
                result = Replay(f["record"], settings);
                std::lock_guard lock(m_runningMutex);
                m_running.erase(id);
            }
            c.Run({"EVAL", VERDICT_SCRIPT, "4", k + "verdict:" + key, k + "running:" + key,
                   k + "waiters:" + key, jobs, GROUP, id, VerdictText(result, lost),
                   std::to_string(lost ? 0 : m_settings.verdictSeconds), key,
                   std::to_string(std::max<long>(600, m_settings.waitMs / 1000 * 2))});
            ++m_answered;
        } catch (const StoreError&) {
            // Redis is away: try again soon; an unanswered job is claimed again in time.
            grouped = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    // Gone from the group unless a job is still its own (a verdict that did not get through),
    // which another worker claims in time.
    try {
        Reply p = c.Run({"XPENDING", jobs, GROUP, "-", "+", "1", consumer});
        if (IsArray(p.get()) && p->elements == 0)
            c.Run({"XGROUP", "DELCONSUMER", jobs, GROUP, consumer});
    } catch (const StoreError&) {
    }
}

}  // namespace board
