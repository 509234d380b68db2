/*
 * Keeps a leaderboard that plays against a remote board server, with a local leaderboard behind it
 * for other boards, other spans and the time before a server answer is known. The frame thread
 * queues jobs; one worker thread per lane runs them, doing the HTTP calls and most of the SQLite
 * work, and hands closures back that Poll runs on the frame thread. Tickets and answers therefore
 * live in members used without a lock, while queues share one mutex and the account has another.
 * Poll must keep being called for results to show, and Finish stops and joins the workers.
 */
#include "platform/sdk/BoardLeaderboard.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/core/Trace.h"
#include "platform/net/HttpCall.h"
#include "platform/sdk/SqliteFile.h"

namespace fc {
namespace {

// Rows carry the server's base address, so one file can hold the state of several servers side by
// side. The outbox id grows with each insert and gives the order in which reports are sent.
constexpr const char* BOARD_SCHEMA =
    "CREATE TABLE IF NOT EXISTS board_account(base TEXT PRIMARY KEY, player TEXT NOT NULL, "
    "token TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS board_ticket(base TEXT PRIMARY KEY, ticket TEXT NOT NULL, "
    "seed INTEGER NOT NULL, at INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS board_outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, base TEXT NOT "
    "NULL, score INTEGER NOT NULL, ticket TEXT NOT NULL, record TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS board_answers(base TEXT NOT NULL, what TEXT NOT NULL, body TEXT "
    "NOT NULL, PRIMARY KEY(base, what));";

// Answers larger than this are not a board's.
constexpr size_t MAX_ANSWER_BYTES = 1u << 20;
// Bounds both sides: the row count Refresh asks for and the list length ValidTop accepts.
constexpr int MAX_TOP_ROWS = 100;

std::shared_ptr<BoardLeaderboard> s_active;

std::string WithoutSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// Wall-clock seconds, because a ticket's age is measured across runs and a steady clock's values
// mean nothing after a restart.
int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Opened anew for each use, so the frame thread and the two workers do not share one SqliteFile
// object.
SqliteFile OpenStore(const std::string& path) {
    return SqliteFile(path, "board store", BOARD_SCHEMA);
}

std::optional<nlohmann::json> ParseObject(const std::string& text) {
    // The last argument turns exceptions off: bad text gives a discarded value, which the next
    // line turns into "no answer".
    nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return std::nullopt;
    return body;
}

// Sizes no board's answer comes near. What is kept is sent again on every later request (the
// token in a header, an id in the address), so an answer past them would be refused for good.
constexpr size_t MAX_TOKEN_CHARS = 256;
constexpr size_t MAX_ID_CHARS = 64;
constexpr size_t MAX_NAME_BYTES = 256;

// A whole number that fits int64 (the parser keeps larger ones as unsigned or floating).
bool IsInt64(const nlohmann::json& v) {
    // The parser keeps non-negative integers as unsigned, so those need the upper check:
    // 9223372036854775807 passes, 9223372036854775808 does not. 1.0 is floating and fails.
    return v.is_number_integer() &&
           (!v.is_number_unsigned() || v.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX));
}

// Ids and tickets are whatever the server made them: a short word of letters, digits, '-' and
// '_' (it goes into an address as it is), or a whole number of int64.
bool IsId(const nlohmann::json& v) {
    if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
        return !text.empty() && text.size() <= MAX_ID_CHARS &&
               std::all_of(text.begin(), text.end(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                          (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
               });
    }
    // IsInt64 comes first so that the conversion cannot wrap a large unsigned value into a
    // negative one.
    return IsInt64(v) && v.get<int64_t>() >= 0;
}

// The server's tokens are hexadecimal (lower case).
bool IsToken(const std::string& text) {
    // The narrow alphabet also means that no space or line break can get into the Authorization
    // header built in Call.
    return !text.empty() && text.size() <= MAX_TOKEN_CHARS &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The limit counts bytes, not characters; an empty name passes.
bool IsName(const nlohmann::json& v) {
    return v.is_string() && v.get_ref<const std::string&>().size() <= MAX_NAME_BYTES;
}

// For use in an address: dumping a string would add quotes, so "ab1" gives ab1 and the number 42
// gives 42. Storage uses dump instead, to keep the two kinds apart.
std::string IdText(const nlohmann::json& v) {
    return v.is_string() ? v.get<std::string>() : v.dump();
}

bool IsCount(const nlohmann::json& body, const char* field) {
    // The presence test must come first, since indexing a const JSON object with a missing key is
    // undefined.
    return body.contains(field) && IsInt64(body[field]) && body[field].get<int64_t>() >= 0;
}

// The shapes the client relies on; anything else counts as no answer.
bool ValidTop(const nlohmann::json& b) {
    // An empty list is valid. Top and Count read these fields without further checks, so a shape
    // let through here must hold what they use.
    if (!IsCount(b, "players") || !b.contains("top") || !b["top"].is_array() ||
        b["top"].size() > static_cast<size_t>(MAX_TOP_ROWS))
        return false;
    return std::all_of(b["top"].begin(), b["top"].end(), [](const nlohmann::json& row) {
        return row.is_object() && row.contains("name") && IsName(row["name"]) &&
               row.contains("score") && IsInt64(row["score"]);
    });
}

// Standing, Count and Top read these fields unchecked, so this is their precondition for the "own"
// answer.
bool ValidOwn(const nlohmann::json& b) {
    return b.contains("name") && IsName(b["name"]) && IsCount(b, "best") && IsCount(b, "rank") &&
           IsCount(b, "players");
}

// What a refusal says, for the trace line that drops it.
std::string Reason(const std::string& body) {
    std::string reason;
    if (auto b = ParseObject(body)) {
        // The first of these fields that holds text wins; a body that is no JSON object gives an
        // empty reason.
        for (const char* field : {"reason", "error", "message"})
            if (b->contains(field) && (*b)[field].is_string()) {
                reason = (*b)[field].get<std::string>();
                break;
            }
    }
    if (reason.size() > 200) reason.resize(200);
    return reason;
}

// The board's own bounds, not those of the game's downloads: no redirect (the token is for this
// server only), a short connect, no speed floor (a report waits in silence for the server's
// replay), answers of a board's size, nothing compressed.
HttpClient::TransferRules BoardRules(long timeoutMs) {
    HttpClient::TransferRules rules;
    rules.maxRedirects = 0;
    rules.connectTimeoutMilliseconds = BoardLeaderboard::CONNECT_TIMEOUT_MS;
    rules.limits = {timeoutMs, 0, 0};
    rules.maxBodyBytes = MAX_ANSWER_BYTES;
    rules.refuseDeclaredLength = false;
    rules.offerCompression = false;
    return rules;
}

}  // namespace

struct BoardLeaderboard::Reply {
    int status = 0;  // 0: no answer
    std::string body;
    std::string error;  // why there was no answer
};

// The player id stays JSON so that it goes back to the server in the type it came in, text or
// number.
struct BoardLeaderboard::Account {
    nlohmann::json player;
    std::string token;
};

// An empty result is the sign callers test for an unusable ticket: id 42 gives "42", while "a b",
// null or a negative number gives "".
std::string BoardLeaderboard::Ticket::Word() const {
    const std::string text = IsId(id) ? IdText(id) : "";
    const bool word =
        !text.empty() && text.size() <= 200 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
    return word ? text : "";
}

BoardLeaderboard::BoardLeaderboard(std::string baseUrl, std::string databasePath,
                                   std::string boardId, std::string localPlayer,
                                   std::shared_ptr<Leaderboard> local)
    : m_base(WithoutSlash(std::move(baseUrl))),
      m_path(std::move(databasePath)),
      m_boardId(std::move(boardId)),
      m_localPlayer(std::move(localPlayer)),
      m_local(std::move(local)) {
    // What earlier runs left: read once, before the first frame.
    SqliteFile store = OpenStore(m_path);
    SqliteStatement ticket =
        store.Prepare("SELECT ticket, seed, at FROM board_ticket WHERE base = ?1");
    if (ticket.BindText(1, m_base).Step() == SqliteStatement::ROW) {
        // The column holds dumped JSON, so parsing it gives back the id's type as well as its
        // value.
        const nlohmann::json id = nlohmann::json::parse(ticket.Text(0), nullptr, false);
        // A ticket past its lifetime is passed over but its row stays; the next one fetched
        // replaces it, as base is the primary key.
        const auto age = std::chrono::seconds(Now() - ticket.Int64(2));
        Ticket t{id, static_cast<long>(ticket.Int64(1))};
        if (!t.Word().empty() && age < TICKET_LIFETIME) m_ticket = std::move(t);
    }
    SqliteStatement answers = store.Prepare("SELECT what, body FROM board_answers WHERE base = ?1");
    answers.BindText(1, m_base);
    // Stored answers go through the same shape checks as fresh ones, so a row that no longer fits
    // is ignored.
    while (answers.Step() == SqliteStatement::ROW)
        if (auto body = ParseObject(answers.Text(1))) ApplyAnswer(answers.Text(0), *body);
    // Started last: the workers use the members at once, and the loading above writes m_ticket and
    // m_answers without a lock.
    for (int lane = 0; lane < LANES; ++lane)
        m_threads[lane] = std::thread([this, lane] { Work(static_cast<Lane>(lane)); });
}

// A limit of zero waits for no request but still joins the threads, whose jobs hold a plain
// pointer to this object.
BoardLeaderboard::~BoardLeaderboard() { Finish(std::chrono::milliseconds(0)); }

std::shared_ptr<BoardLeaderboard> BoardLeaderboard::Active() { return s_active; }

void BoardLeaderboard::SetActive(std::shared_ptr<BoardLeaderboard> board) {
    // If this drops the last owner of the former board, its destructor runs here and blocks until
    // its workers have ended.
    s_active = std::move(board);
}

// Worker --------------------------------------------------------------------------------------

void BoardLeaderboard::Queue(Lane lane, std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        // Once Finish has set the flag, a new job is dropped without a word and its result will
        // not come.
        if (m_stop) return;
        m_jobs[lane].push_back(std::move(job));
    }
    // Both lanes sleep on the same condition variable. Waking just one thread could pick the wrong
    // lane, which would go back to sleep and leave the job waiting.
    m_wake.notify_all();
}

// Puts a closure in line for the next Poll. It wakes nobody itself; Work notifies m_idle when the
// job that called this ends.
void BoardLeaderboard::Answer(std::function<void()> result) {
    std::lock_guard lock(m_mutex);
    m_results.push_back(std::move(result));
}

void BoardLeaderboard::Work(Lane lane) {
    std::unique_lock lock(m_mutex);
    std::deque<std::function<void()>>& jobs = m_jobs[lane];
    while (true) {
        m_wake.wait(lock, [&] { return m_stop || !jobs.empty(); });
        // A stop alone does not end the loop: jobs already queued are still run, so that their
        // writes to the store happen.
        if (jobs.empty()) return;  // stopping, nothing left
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        // Set under the same lock as the pop, so Finish and Pending cannot see the lane as idle
        // between the two.
        m_busy[lane] = true;
        // The job runs unlocked because it calls Answer, which takes this mutex, and because the
        // frame thread must be able to queue meanwhile.
        lock.unlock();
        job();
        lock.lock();
        m_busy[lane] = false;
        m_idle.notify_all();
    }
}

// Returns a copy, so the caller holds no lock during its request. It waits while EnsurePlayer is
// making a player, as that keeps the mutex throughout.
std::optional<nlohmann::json> BoardLeaderboard::PlayerId() {
    std::lock_guard lock(m_accountMutex);
    if (!m_account) return std::nullopt;
    return m_account->player;
}

// Sends one request and turns its outcome into a Reply; status 0 means no answer. With withToken
// it locks m_accountMutex, so a caller already holding that mutex, as EnsurePlayer does, must pass
// false or it would deadlock.
BoardLeaderboard::Reply BoardLeaderboard::Call(const std::string& method, const std::string& path,
                                               const std::string& body, bool withToken,
                                               long timeoutMs) {
    Reply reply;
    // Jobs that are drained after the cut-off get status 0 here, which SendOutbox treats as "keep
    // the report".
    if (m_cutOff) {
        reply.error = "cut off at exit";
        return reply;
    }
    HttpCall call;
    call.method = method;
    call.url = m_base + path;
    call.headers = {"Accept: application/json"};
    if (method == "POST") call.headers.push_back("Content-Type: application/json");
    if (withToken) {
        std::lock_guard lock(m_accountMutex);
        if (m_account) call.headers.push_back("Authorization: Bearer " + m_account->token);
    }
    call.body = body;
    call.rules = BoardRules(timeoutMs);
    // The flag's address is passed, not its present value, so that a cut-off set by Finish during
    // the transfer can be seen there.
    call.cutOff = &m_cutOff;
    // On a worker: curl is loaded by the first call that goes out, and the game's start never
    // waits for it.
    HttpCall::Reply answer = call.Perform();
    reply.status = answer.status;
    reply.body = std::move(answer.body);
    reply.error = answer.error.value_or("");
    return reply;
}

// Builds the line on the worker but emits it through Answer, so trace lines appear on the frame
// thread, in the order of the results.
void BoardLeaderboard::TraceReply(const std::string& request, const Reply& reply,
                                  const std::string& result, const std::string& reason) {
    nlohmann::json fields = {{"request", request}, {"status", reply.status}, {"result", result}};
    if (!reply.error.empty()) fields["error"] = reply.error;
    if (!reason.empty()) fields["reason"] = reason;
    Answer([fields = std::move(fields)] { Trace::Emit("board", fields); });
}

// Gets the account from memory, then from the store, then from the server. True means m_account is
// set. A failure leaves it empty, and the next call asks the server again.
bool BoardLeaderboard::EnsurePlayer() {
    // Held throughout: the player is made once, whichever thread asks first.
    std::lock_guard accountLock(m_accountMutex);
    if (!m_accountLoaded) {
        // Set before the read, so the store is consulted once per run even when it has no usable
        // row.
        m_accountLoaded = true;
        SqliteFile store = OpenStore(m_path);
        SqliteStatement q =
            store.Prepare("SELECT player, token FROM board_account WHERE base = ?1");
        if (q.BindText(1, m_base).Step() == SqliteStatement::ROW) {
            nlohmann::json player = nlohmann::json::parse(q.Text(0), nullptr, false);
            // One kept by an older build unchecked: a new player is made in its place.
            if (IsId(player) && IsToken(q.Text(1)))
                m_account = std::make_unique<Account>(Account{player, q.Text(1)});
        }
    }
    if (m_account) return true;
    // No name: the server makes a pseudonym, so nothing of the player's goes out.
    const Reply reply = Call("POST", "/v1/players", "{}", false);
    const auto body = reply.status == 200 ? ParseObject(reply.body) : std::nullopt;
    if (!body || !body->contains("player") || !IsId((*body)["player"]) ||
        !body->contains("token") || !(*body)["token"].is_string() ||
        !IsToken((*body)["token"].get<std::string>())) {
        TraceReply("POST /v1/players", reply, reply.status == 200 ? "unreadable" : "failed");
        return false;
    }
    Account account{(*body)["player"], (*body)["token"].get<std::string>()};
    // Stored before it is used: m_account is set below only once the row is written, so no report
    // goes out under a player that the next run would not know.
    SqliteFile store = OpenStore(m_path);
    SqliteStatement keep = store.Prepare(
        "INSERT OR REPLACE INTO board_account(base, player, token) VALUES(?1, ?2, ?3)");
    keep.BindText(1, m_base).BindText(2, account.player.dump()).BindText(3, account.token);
    if (keep.Step() != SqliteStatement::DONE) {
        // A player we could not keep would be made again on every start.
        TraceReply("POST /v1/players", reply, "not stored");
        return false;
    }
    // The token is a password: the file that holds it is for this user's eyes only.
    for (const char* suffix : {"", "-wal", "-shm"})
        ::chmod((m_path + suffix).c_str(), S_IRUSR | S_IWUSR);
    m_account = std::make_unique<Account>(std::move(account));
    TraceReply("POST /v1/players", reply, "ok");
    return true;
}

// Sends the stored reports oldest first, one request at a time, until none is left, one must be
// kept, or the account is gone. Start and Submit run it on the REPORTS lane, so two senders do not
// pick the same row.
void BoardLeaderboard::SendOutbox() {
    if (!EnsurePlayer()) return;
    while (true) {
        int64_t id = 0;
        int64_t score = 0;
        std::string ticket, record;
        {
            // The inner block closes the store before the request, which may last up to
            // REPORT_TIMEOUT_MS.
            SqliteFile store = OpenStore(m_path);
            SqliteStatement q = store.Prepare(
                "SELECT id, score, ticket, record FROM board_outbox WHERE base = ?1 ORDER BY id "
                "LIMIT 1");
            if (q.BindText(1, m_base).Step() != SqliteStatement::ROW) return;
            id = q.Int64(0);
            score = q.Int64(1);
            ticket = q.Text(2);
            record = q.Text(3);
        }
        const std::optional<nlohmann::json> player = PlayerId();
        if (!player) return;
        // The ticket was stored as JSON text; parsing it puts it in the body as text or number, as
        // the server issued it.
        const nlohmann::json body = {{"player", *player},
                                     {"score", score},
                                     {"ticket", nlohmann::json::parse(ticket, nullptr, false)},
                                     {"record", record}};
        const Reply reply = Call("POST", "/v1/scores", body.dump(), true, REPORT_TIMEOUT_MS);
        const int s = reply.status;
        // Kept for later: no answer, the server's own trouble, or too many reports a minute.
        if (s == 0 || s == 429 || s >= 500) {
            TraceReply("POST /v1/scores", reply, "kept");
            return;
        }
        // From here on the row is removed whatever the result: a 400, or a 200 whose body does not
        // say accepted, is not sent again.
        std::string result = "dropped";
        if (s == 200) {
            const auto answer = ParseObject(reply.body);
            result = answer && answer->value("accepted", false) ? "accepted" : "unreadable";
            if (result == "accepted" && IsCount(*answer, "best") && IsCount(*answer, "rank") &&
                IsCount(*answer, "players")) {
                nlohmann::json own = {{"best", (*answer)["best"]},
                                      {"rank", (*answer)["rank"]},
                                      {"players", (*answer)["players"]}};
                // m_answers belongs to the frame thread, so the merge waits for Poll. It changes
                // memory only; the stored "own" row changes when Refresh gets a new one.
                Answer([this, own] {
                    // The name comes with the player's own row; keep the one known.
                    nlohmann::json merged = own;
                    const auto known = m_answers.find("own");
                    merged["name"] = known != m_answers.end() ? known->second["name"] : "";
                    m_answers["own"] = merged;
                });
            }
        } else if (s == 401 || s == 403) {
            // The server no longer knows this player: a new one is made on the next start. A
            // report under the old one could never count.
            SqliteFile store = OpenStore(m_path);
            SqliteStatement forget = store.Prepare("DELETE FROM board_account WHERE base = ?1");
            forget.BindText(1, m_base).Step();
            std::lock_guard lock(m_accountMutex);
            // m_accountLoaded stays true, so the next EnsurePlayer call skips the store and asks
            // the server for a new player.
            m_account.reset();
        }
        {
            // Removed after the answer, not before sending: if the run dies in between, the report
            // is sent twice rather than lost.
            SqliteFile store = OpenStore(m_path);
            SqliteStatement done = store.Prepare("DELETE FROM board_outbox WHERE id = ?1");
            if (done.BindInt64(1, id).Step() != SqliteStatement::DONE) {
                TraceReply("POST /v1/scores", reply, "not removed");
                // Going on would select the same row again and send it without end.
                return;
            }
        }
        TraceReply("POST /v1/scores", reply, result, s == 200 ? "" : Reason(reply.body));
        // After a 401 or 403 the remaining rows stay; they are sent later under whichever player
        // exists then, since the body takes the id at sending time.
        if (!PlayerId()) return;
    }
}

// Replaces the last answer of that kind for this server, for the constructor of a later run to
// read.
void BoardLeaderboard::StoreAnswer(const std::string& what, const nlohmann::json& body) {
    SqliteFile store = OpenStore(m_path);
    SqliteStatement keep =
        store.Prepare("INSERT OR REPLACE INTO board_answers(base, what, body) VALUES(?1, ?2, ?3)");
    keep.BindText(1, m_base).BindText(2, what).BindText(3, body.dump()).Step();
}

// Frame thread --------------------------------------------------------------------------------

void BoardLeaderboard::Start() {
    Queue(REPORTS, [this] {
        if (EnsurePlayer()) SendOutbox();
    });
    FetchTicket();
}

void BoardLeaderboard::FetchTicket() {
    // At most one ticket is held and one request under way, so repeated calls are harmless. Both
    // members are read and written on the frame thread.
    if (m_ticket || m_ticketComing) return;
    m_ticketComing = true;
    Queue(QUERIES, [this] {
        std::optional<Ticket> ticket;
        if (EnsurePlayer()) {
            const Reply reply = Call("POST", "/v1/tickets", "{}", true);
            const auto body = reply.status == 200 ? ParseObject(reply.body) : std::nullopt;
            if (body && body->contains("ticket") && IsId((*body)["ticket"]) &&
                body->contains("seed") && IsInt64((*body)["seed"]))
                ticket = Ticket{(*body)["ticket"], (*body)["seed"].get<std::int64_t>()};
            if (ticket && ticket->Word().empty()) ticket.reset();
            if (ticket) {
                SqliteFile store = OpenStore(m_path);
                SqliteStatement keep = store.Prepare(
                    "INSERT OR REPLACE INTO board_ticket(base, ticket, seed, at) "
                    "VALUES(?1, ?2, ?3, ?4)");
                keep.BindText(1, m_base)
                    .BindText(2, ticket->id.dump())
                    .BindInt64(3, ticket->seed)
                    .BindInt64(4, Now())
                    .Step();
            }
            TraceReply("POST /v1/tickets", reply,
                       ticket                ? "ok"
                       : reply.status == 200 ? "unreadable"
                                             : "failed");
        }
        // Queued on failure too; otherwise m_ticketComing would stay true and block later fetches.
        Answer([this, ticket] {
            m_ticketComing = false;
            if (ticket && !m_ticket) m_ticket = ticket;
        });
    });
}

// Hands the ticket over for one use and leaves none behind, or returns nothing if none is held.
// The caller must call FetchTicket to get another.
std::optional<BoardLeaderboard::Ticket> BoardLeaderboard::TakeTicket() {
    std::optional<Ticket> taken = std::move(m_ticket);
    // Moving from an optional leaves it engaged, so without this the spent ticket would still seem
    // to be there.
    m_ticket.reset();
    if (taken)
        Queue(REPORTS, [this, id = taken->id.dump()] {
            SqliteFile store = OpenStore(m_path);
            // Matching the ticket as well as the base matters: the QUERIES lane may already have
            // stored a newer one, which must stay.
            SqliteStatement used =
                store.Prepare("DELETE FROM board_ticket WHERE base = ?1 AND ticket = ?2");
            used.BindText(1, m_base).BindText(2, id).Step();
        });
    return taken;
}

// Arms the next Submit to the server's board. The record function is called then, not now, so what
// it refers to must live until Submit or ClearRankedPlay.
void BoardLeaderboard::SetRankedPlay(Ticket ticket, std::function<std::string()> record) {
    m_rankedTicket = std::move(ticket);
    m_rankedRecord = std::move(record);
}

void BoardLeaderboard::ClearRankedPlay() {
    m_rankedTicket.reset();
    m_rankedRecord = nullptr;
}

// Blocks the frame thread until the ticket request has ended, well or badly, or the limit passes.
// It must call Poll itself, as m_ticketComing is cleared by a result that Poll runs.
void BoardLeaderboard::AwaitTicket(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (m_ticketComing && std::chrono::steady_clock::now() < until) {
        {
            std::unique_lock lock(m_mutex);
            // Any result ends the wait, not just the ticket's; the loop then polls and looks
            // again.
            m_idle.wait_until(lock, until, [this] { return m_stop || !m_results.empty(); });
        }
        Poll();
        // With m_stop set the wait returns at once, so the loop would otherwise spin until the
        // limit.
        if (Stopped()) return;
    }
}

// Queues the list, the player's own row if asked, and then done, all on one lane. A failed request
// leaves the former answer in place, and done is still called, so it must not take fresh data for
// granted.
void BoardLeaderboard::Refresh(int rows, bool own, std::function<void()> done) {
    rows = std::clamp(rows, 1, MAX_TOP_ROWS);
    // "top10" stands for any list longer than one row: 25 rows ask for n=25 and are kept under
    // "top10".
    const std::string what = rows <= 1 ? "top1" : "top10";
    Queue(QUERIES, [this, rows, what] {
        const std::string path = "/v1/top?n=" + std::to_string(rows);
        const Reply reply = Call("GET", path, "", false);
        auto body = reply.status == 200 ? ParseObject(reply.body) : std::nullopt;
        if (body && !ValidTop(*body)) body.reset();
        TraceReply("GET " + path, reply,
                   body                  ? "ok"
                   : reply.status == 200 ? "unreadable"
                                         : "failed");
        if (!body) return;
        StoreAnswer(what, *body);
        Answer([this, what, body = *body] { ApplyAnswer(what, body); });
    });
    if (own)
        Queue(QUERIES, [this] {
            const auto player = EnsurePlayer() ? PlayerId() : std::nullopt;
            if (!player) return;
            const std::string path = "/v1/players/" + IdText(*player);
            const Reply reply = Call("GET", path, "", true);
            auto body = reply.status == 200 ? ParseObject(reply.body) : std::nullopt;
            if (body && !ValidOwn(*body)) body.reset();
            // The path is traced with the word ID, so the player's real id stays out of the trace.
            TraceReply("GET /v1/players/ID", reply,
                       body                  ? "ok"
                       : reply.status == 200 ? "unreadable"
                                             : "failed");
            if (!body) return;
            StoreAnswer("own", *body);
            Answer([this, body = *body] { ApplyAnswer("own", body); });
        });
    // After the answers above: the thread runs jobs in order and queues results in order.
    // Not at exit: a screen opened then would outlive the run.
    Queue(QUERIES, [this, done = std::move(done)] {
        if (done)
            Answer([this, done] {
                if (!Stopped()) done();
            });
    });
}

// Runs on the frame thread, and in the constructor before the workers start. An unknown name or a
// wrong shape changes nothing.
void BoardLeaderboard::ApplyAnswer(const std::string& what, const nlohmann::json& body) {
    if ((what == "top1" || what == "top10") && ValidTop(body)) m_answers[what] = body;
    if (what == "own" && ValidOwn(body)) m_answers[what] = body;
}

void BoardLeaderboard::Poll() {
    std::vector<std::function<void()>> results;
    {
        std::lock_guard lock(m_mutex);
        // Swapped out so that the closures run unlocked: they may call Queue, which takes the
        // mutex. Results that arrive meanwhile wait for the next Poll.
        results.swap(m_results);
    }
    for (auto& result : results) result();
}

// Waits up to the limit for both lanes to empty, then cuts requests off, drains the queues and
// joins the threads. True means the work was done before the cut-off. A second call finds nothing
// to join. giveUp is called with m_mutex held, so it must not call Stopped, Pending or Queue.
bool BoardLeaderboard::Finish(std::chrono::milliseconds limit,
                              const std::function<bool()>& giveUp) {
    // How often a wait asks whether to give up: a signal cannot wake the condition variable.
    constexpr std::chrono::milliseconds GIVE_UP_POLL{20};
    std::unique_lock lock(m_mutex);
    auto idle = [this] {
        for (int lane = 0; lane < LANES; ++lane)
            if (!m_jobs[lane].empty() || m_busy[lane]) return false;
        return true;
    };
    const auto end = std::chrono::steady_clock::now() + limit;
    bool inTime = idle();
    while (!inTime && !(giveUp && giveUp())) {
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        // With giveUp and 50 ms left, the waits are about 20, 20 and 10 ms; without it, one wait
        // covers the whole 50.
        const auto slice =
            giveUp ? std::min<std::chrono::steady_clock::duration>(left, GIVE_UP_POLL) : left;
        inTime = m_idle.wait_for(lock, slice, idle);
    }
    // What is left fails at once; the jobs still store what they must (a report, a used
    // ticket), so nothing is lost.
    m_cutOff = true;
    // Changed under the mutex, so a worker between testing the flag and going to sleep cannot miss
    // the wake-up below.
    m_stop = true;
    // Released before joining, since the workers need the mutex to take their last jobs and to
    // leave.
    lock.unlock();
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable()) thread.join();
    return inTime;
}

bool BoardLeaderboard::Stopped() const {
    std::lock_guard lock(m_mutex);
    return m_stop;
}

// A running job counts as one: two queued and one running give 3.
size_t BoardLeaderboard::Pending() const {
    std::lock_guard lock(m_mutex);
    size_t pending = 0;
    for (int lane = 0; lane < LANES; ++lane)
        pending += m_jobs[lane].size() + (m_busy[lane] ? 1 : 0);
    return pending;
}

// Leaderboard ---------------------------------------------------------------------------------

bool BoardLeaderboard::Submit(const std::string& board, const std::string& player,
                              const std::string& name, int64_t score) {
    // The local board gets every score, and its result is what the caller sees; the server's
    // verdict comes later and shows in the trace and the answers.
    const bool ok = m_local->Submit(board, player, name, score);
    if (!m_rankedTicket || board != m_boardId) return ok;
    const std::string ticket = m_rankedTicket->id.dump();
    // Called here on the frame thread, before the job is queued, so the worker gets finished text
    // and not a view of a play that may change.
    const std::string record = m_rankedRecord ? m_rankedRecord() : "";
    // One ticket covers one report: a second Submit for the same play goes to the local board
    // alone.
    m_rankedTicket.reset();
    m_rankedRecord = nullptr;
    // Stored first, then sent: a report survives a server that is down and a run that ends.
    Queue(REPORTS, [this, score, ticket, record] {
        SqliteFile store = OpenStore(m_path);
        SqliteStatement keep = store.Prepare(
            "INSERT INTO board_outbox(base, score, ticket, record) VALUES(?1, ?2, ?3, ?4)");
        keep.BindText(1, m_base).BindInt64(2, score).BindText(3, ticket).BindText(4, record);
        if (keep.Step() != SqliteStatement::DONE)
            std::fprintf(stderr, "frostclimb: board store: a report was not kept\n");
        SendOutbox();
    });
    return ok;
}

bool BoardLeaderboard::ServerAnswered() const {
    // "own" alone does not count, because Top needs a list. Answers kept from an earlier run do
    // count, so the server's board can show before any request.
    return m_answers.count("top1") || m_answers.count("top10");
}

std::optional<std::vector<Leaderboard::Score>> BoardLeaderboard::Top(const std::string& board,
                                                                     Span span, int rows) {
    if (span != Span::AllTime || board != m_boardId || !ServerAnswered())
        return m_local->Top(board, span, rows);
    // The answer asked for as many rows, else the other one.
    const char* first = rows <= 1 ? "top1" : "top10";
    const char* second = rows <= 1 ? "top10" : "top1";
    // ServerAnswered has made sure that one of the two exists, so the second lookup cannot fail.
    const nlohmann::json& answer =
        m_answers.count(first) ? m_answers.at(first) : m_answers.at(second);
    const auto own = m_answers.find("own");
    std::vector<Score> out;
    for (const nlohmann::json& row : answer["top"]) {
        // Zero or negative rows give an empty list, not the local board's.
        if (static_cast<int>(out.size()) >= std::max(0, rows)) break;
        Score s;
        s.name = row["name"].get<std::string>();
        s.value = row["score"].get<int64_t>();
        // Equal scores share a rank; the rows come best first.
        s.rank = 1;
        // Counts the better scores in the whole answer: 90, 80, 80, 70 get ranks 1, 2, 2 and 4.
        for (const nlohmann::json& other : answer["top"])
            if (other["score"].get<int64_t>() > s.value) ++s.rank;
        // The rows are not required to carry an id, so the player's own is recognised by name and
        // best score together.
        const bool mine = own != m_answers.end() && own->second["name"] == s.name &&
                          own->second["best"].get<int64_t>() == s.value;
        // The other rows get an id from their place in this list, such as "board-3", so it does
        // not identify the same player in a later answer.
        s.player = mine ? m_localPlayer : "board-" + std::to_string(out.size() + 1);
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<Leaderboard::Score> BoardLeaderboard::Standing(const std::string& board,
                                                             const std::string& player, Span span) {
    if (span != Span::AllTime || board != m_boardId || !ServerAnswered())
        return m_local->Standing(board, player, span);
    const auto own = m_answers.find("own");
    // No own answer, or a best of zero, means no standing, even if the local board has one.
    if (own == m_answers.end() || own->second["best"].get<int64_t>() <= 0) return std::nullopt;
    // The player asked for is echoed back, but the numbers are those of this installation's own
    // player on the server.
    return Score{own->second["rank"].get<int64_t>(), player, own->second["name"].get<std::string>(),
                 own->second["best"].get<int64_t>(), ""};
}

int64_t BoardLeaderboard::Count(const std::string& board, Span span) {
    if (span != Span::AllTime || board != m_boardId || !ServerAnswered())
        return m_local->Count(board, span);
    const auto own = m_answers.find("own");
    // Preferred over the list's count, as an accepted report renews it without a new list being
    // fetched.
    if (own != m_answers.end()) return own->second["players"].get<int64_t>();
    return (m_answers.count("top10") ? m_answers.at("top10") : m_answers.at("top1"))["players"]
        .get<int64_t>();
}

std::optional<std::vector<std::string>> BoardLeaderboard::Boards() {
    if (!ServerAnswered()) return m_local->Boards();
    return std::vector<std::string>{m_boardId};
}

}  // namespace fc
