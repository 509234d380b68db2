/*
 * Serves the score board over HTTP: player accounts, play tickets, score submissions, standings,
 * kept runs, an HTML page and the browser build. The constructor builds the HTTP server, gives it
 * two thread pools and binds each route to a handler and a pool, so that waiting for replays never
 * uses up the query threads. A score passes a chain that goes from cheap checks to dear ones:
 * token, rate, fields, size, header, earlier acceptance, ticket, replay, commit. The first failing
 * link answers and ends the request. Handlers share the store, the settings and the replay queue,
 * and the store's commit has the last word when requests race.
 */
#include "board/BoardServer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "board/PlayerNames.h"
#include "board/Secrets.h"
#include "platform/text/TextUtil.h"

namespace board {

namespace {

using nlohmann::json;

// Caps what GET /v1/top gives and is also the length of the HTML page, whose title and heading
// spell the 100 out as text of their own.
constexpr int TOP_LIMIT = 100;
// The largest seed a ticket gives, as the game draws its own.
constexpr long long SEED_LIMIT = (1LL << 53) - 1;

// Strict dump() throws on text that is not valid UTF-8; such a throw ends in the exception handler
// set by the constructor.
void Answer(HttpResponse& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// One shape for a JSON refusal, {"error": reason}, so a client can read the reason whatever the
// status.
void Refuse(HttpResponse& res, int status, const std::string& reason) {
    Answer(res, status, {{"error", reason}});
}

void Refuse(HttpResponse& res, const Refusal& refusal) {
    // The header goes out only for a positive wait; a refusal that trying again cannot cure
    // carries none.
    if (refusal.retryAfterSeconds > 0)
        res.set_header("Retry-After", std::to_string(refusal.retryAfterSeconds));
    Refuse(res, refusal.status, refusal.reason);
}

// The request body as a JSON object; an empty body is an empty object.
std::optional<json> BodyObject(const HttpRequest& req, HttpResponse& res) {
    if (req.body.empty()) return json::object();
    // With exceptions off, broken JSON parses to a discarded value, for which is_object() is
    // false. Bad syntax and a valid array or number therefore get the same 400. On nullopt the
    // answer is already written and the caller only returns.
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object()) {
        Refuse(res, 400, "the body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

json StandingJson(const Standing& s) {
    // An unranked player gets a null rank, so that a client cannot mistake a placeholder number
    // for a place on the board.
    return {{"best", s.best}, {"rank", s.ranked ? json(s.rank) : json(nullptr)},
            {"players", s.players}};
}

void AnswerAccepted(HttpResponse& res, const Standing& standing) {
    json answer = StandingJson(standing);
    answer["accepted"] = true;
    Answer(res, 200, answer);
}

// A record already accepted: the same answer for its player's retry, nothing for a copy.
void AnswerEarlier(HttpResponse& res, const Submission& earlier, const std::string& player,
                   long long score) {
    // Tested before the score, so the accepted score is named only to the player who sent the
    // record.
    if (earlier.player != player) return Refuse(res, 409, "another player sent this record first");
    if (earlier.score != score)
        return Refuse(res, 422,
                      "this record was accepted with the score " + std::to_string(earlier.score));
    // The standing comes with the stored submission; it is not asked for anew with StandingOf.
    AnswerAccepted(res, earlier.standing);
}

// The fields of POST /v1/scores after the player, as the server reads them.
std::optional<Refusal> ScoreFieldsProblem(const json& b) {
    // The order of the tests matters: indexing a const object by an absent key is undefined, and
    // get on a non-number throws. 10.0 is refused as a floating-point number. 9223372036854775808
    // is parsed as unsigned and turns negative as a long long, so the last test refuses it.
    if (!b.contains("score") || !b["score"].is_number_integer() || b["score"].get<long long>() < 0)
        return Refusal{400, "score must be a whole number, 0 or more"};
    if (!b.contains("ticket") || !b["ticket"].is_string())
        return Refusal{400, "ticket must be a string"};
    if (!b.contains("record") || !b["record"].is_string())
        return Refusal{400, "record must be a string"};
    return std::nullopt;
}

// Covers element text and quoted attribute values, both of which Page builds from stored strings.
// One pass over the input means that the ampersands it writes itself are not escaped again.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// What the address limits count: an IPv4 address as it is, an IPv6 address by its /64, which a
// single household or machine is given whole and may fill with addresses at will.
std::string AddressKey(const std::string& address) {
    in6_addr a{};
    // Whatever does not parse as IPv6, a plain IPv4 address included, is its own key.
    if (::inet_pton(AF_INET6, address.c_str(), &a) != 1) return address;
    char text[INET6_ADDRSTRLEN] = {};
    // An IPv4 client reaching an IPv6 socket shows up in the mapped form. Its last four bytes,
    // from index 12, are the IPv4 address, so it shares one count with the same client seen over
    // IPv4.
    if (IN6_IS_ADDR_V4MAPPED(&a)) return ::inet_ntop(AF_INET, &a.s6_addr[12], text, sizeof text);
    // Clears the last 8 of the 16 bytes, the half that differs within one /64, so those addresses
    // give the same key.
    std::fill(std::begin(a.s6_addr) + 8, std::end(a.s6_addr), 0);
    return std::string(::inet_ntop(AF_INET6, &a, text, sizeof text)) + "/64";
}

// A limit with the reason its refusal gives; one of 0 is off.
struct NamedLimit {
    RateLimit limit;
    std::string reason;
};

// One take of each limit that is on, all or none: a 429 naming the one that is full.
std::optional<Refusal> Take(Store& store, const std::vector<NamedLimit>& limits, long long now) {
    // `on` and `reasons` stay in step because the store answers with an index into `on`, not into
    // `limits`. With the first limit off and the second full, wait->limit is 0 and reasons[0] is
    // the second limit's text.
    std::vector<RateLimit> on;
    std::vector<const std::string*> reasons;
    for (const NamedLimit& l : limits) {
        if (l.limit.limit <= 0) continue;
        on.push_back(l.limit);
        reasons.push_back(&l.reason);
    }
    // With no limit switched on, the store is not called.
    if (on.empty()) return std::nullopt;
    const std::optional<RateWait> wait = store.TakeSlots(on, now);
    if (!wait) return std::nullopt;
    return Refusal{
        429, *reasons.at(wait->limit) + "; try again in " + std::to_string(wait->seconds) + " s",
        static_cast<int>(wait->seconds)};
}

// Tries at a name for a player who gave none before giving up; each fails only when the drawn
// pseudonym is taken.
constexpr int PSEUDONYM_TRIES = 8;

// The number in a query parameter, when it is one.
std::optional<long long> QueryNumber(const HttpRequest& req, const char* name) {
    return fc::ParseWholeNumber(req.get_param_value(name), 0, 999999999);
}

}  // namespace

ReplaySettings ReplaySettingsFor(const ServerSettings& settings, const RecordHeader& header,
                                 long long seed) {
    ReplaySettings replay;
    replay.game = settings.games.at(header.version);
    replay.seed = seed;
    // Whole frames and seconds, rounded up.
    const double perSecond = 1.0 / fc::Time::FIXED_FRAME;
    // The play must end within idleSeconds after its last input. Were a frame 0.02 s long, a last
    // input at frame 3000 and 10 idle seconds would give 3000 + 500 + 1 = 3501 frames. A record of
    // one play gets the frames of startSeconds on top.
    replay.maxFrames = header.lastInput + static_cast<long>(settings.idleSeconds * perSecond) + 1;
    if (header.onePlay)
        replay.maxFrames += static_cast<long>(settings.startSeconds * perSecond) + 1;
    const double seconds = settings.replayStartSeconds +
                           static_cast<double>(replay.maxFrames) / settings.replayFramesPerSecond;
    // Processor time is the start cost plus the frames at the assumed rate, and never more than
    // the wall-clock limit. With 2 s to start and 3501 frames at 1000 a second, 5.501 becomes 6; a
    // timeout of 5 would bring it down to 5.
    replay.cpuSeconds = std::min(static_cast<int>(seconds) + 1, settings.replayTimeoutSeconds);
    replay.timeoutSeconds = settings.replayTimeoutSeconds;
    return replay;
}

namespace {

// Picks out what the HTTP layer needs. The body limit is derived from the record limit: for
// maxBytes of 1000000 it is 2004096, because a line break in a record takes two bytes inside a
// JSON string and the other fields need room as well.
HttpSettings HttpSettingsFor(const ServerSettings& s) {
    HttpSettings http;
    http.certFile = s.certFile;
    http.keyFile = s.keyFile;
    http.ioThreads = s.ioThreads;
    http.idleTimeoutSeconds = s.idleTimeoutSeconds;
    http.headerTimeout = s.headerTimeout;
    http.bodyTimeout = s.bodyTimeout;
    http.connectionsPerAddress = s.connectionsPerAddress;
    http.maxConnections = s.maxConnections;
    // A record of the largest size still fits with JSON escapes.
    http.maxBodyBytes = s.limits.maxBytes * 2 + 4096;
    return http;
}

}  // namespace

// The store is held by reference and must outlive the server. `settings` is moved from first, so
// the later initialisers read m_settings; the class has to declare m_settings before m_replays and
// m_http, since members are initialised in the order of declaration. A replay queue given in the
// settings is used as it is; otherwise a local one is made from `workers` and `queueCap`.
BoardServer::BoardServer(Store& store, ServerSettings settings)
    : m_store(store), m_settings(std::move(settings)),
      m_replays(m_settings.replays ? m_settings.replays
                                   : std::make_shared<LocalReplayQueue>(m_settings.workers,
                                                                        m_settings.queueCap)),
      m_http(std::make_unique<HttpServer>(HttpSettingsFor(m_settings))) {
    // A submission holds its thread while its replay runs or waits: as many threads as replays
    // may run or wait, and one more is turned away at once. Queries have threads of their own.
    HttpResponse full;
    // The same status, words and wait as CheckReplay's refusal, so a client sees one answer
    // whether the pool or the replay queue is full.
    Refuse(full, Refusal{503, "too many replays waiting; try again later", 10});
    // With 4 workers and a queue cap of 16 the pool has 20 threads and no waiting places, so a
    // 21st submission at the same time gets `full`.
    m_submitPool =
        m_http->AddPool(static_cast<size_t>(m_settings.workers) + m_settings.queueCap, 0, full);
    // At least one thread even when the setting is 0 or less. The waiting line has no practical
    // bound, which is why the answer for a full pool is left empty.
    m_queryPool = m_http->AddPool(static_cast<size_t>(std::max(m_settings.queryThreads, 1)),
                                  std::numeric_limits<size_t>::max(), {});
    // Handlers let exceptions from the store and from JSON conversions pass through to here.
    // StoreError must be caught first, as the catch-all would turn it into a 500 and hide that
    // only the store is down.
    m_http->SetExceptionHandler([](std::exception_ptr e, HttpResponse& res) {
        try {
            std::rethrow_exception(e);
        } catch (const StoreError&) {
            Refuse(res, 503, "the store is unavailable");
        } catch (...) {
            Refuse(res, 500, "internal error");
        }
    });
    // Without a play folder m_play stays null: PlayFile then answers 404 and Page leaves out its
    // link.
    if (!m_settings.playDir.empty())
        m_play = std::make_unique<PlayFiles>(m_settings.playDir, m_settings.playLimits);
    // Comes after both AddPool calls, because the routes are registered with the pool numbers
    // those return.
    Routes();
}

// Stops the HTTP server while the members its handlers use still exist.
BoardServer::~BoardServer() { Stop(); }

bool BoardServer::Valid() const { return m_http->Valid(); }

int BoardServer::Start(const std::string& host, int port) { return m_http->Start(host, port); }

bool BoardServer::Listen(const std::string& host, int port) { return m_http->Listen(host, port); }

void BoardServer::Stop() { m_http->Stop(); }

// The newest version not retired, found by walking the ordered map from its end: with games 3, 4
// and 5 and 5 retired, it is 4. When all are retired the newest one is used, so the old board
// still shows; with no games at all it is 1.
int BoardServer::CurrentVersion() const {
    for (auto it = m_settings.games.rbegin(); it != m_settings.games.rend(); ++it)
        if (!m_settings.retired.count(it->first)) return it->first;
    return m_settings.games.empty() ? 1 : m_settings.games.rbegin()->first;
}

// Each entry ties a method and path to a member function and a pool. The registered callbacks
// capture `this`. Handlers of paths with a wildcard read the part it matched from req.matches[1].
void BoardServer::Routes() {
    auto route = [this](const char* method, const char* path,
                        void (BoardServer::*handler)(const HttpRequest&, HttpResponse&), int pool) {
        m_http->Route(
            method, path,
            [this, handler](const HttpRequest& req, HttpResponse& res) {
                (this->*handler)(req, res);
            },
            pool);
    };
    route("POST", "/v1/players", &BoardServer::CreatePlayer, m_queryPool);
    route("DELETE", "/v1/players/*", &BoardServer::DeletePlayer, m_queryPool);
    route("GET", "/v1/players/*", &BoardServer::GetPlayer, m_queryPool);
    route("GET", "/v1/runs/*", &BoardServer::GetRun, m_queryPool);
    route("POST", "/v1/tickets", &BoardServer::IssueTicket, m_queryPool);
    // The one route on the submit pool, because SubmitScore is the one handler that waits for a
    // replay.
    route("POST", "/v1/scores", &BoardServer::SubmitScore, m_submitPool);
    route("GET", "/v1/top", &BoardServer::GetTop, m_queryPool);
    route("GET", "/", &BoardServer::Page, m_queryPool);
    // Files are read on the query threads, never on the IO threads.
    route("GET", "/play", &BoardServer::PlayRedirect, m_queryPool);
    route("GET", "/play/**", &BoardServer::PlayFile, m_queryPool);
}

// Gives the player whose token the request carries, or writes a 401 and gives nullopt, after which
// the caller just returns. An empty `id` means that the token alone says who is asking; otherwise
// the token must belong to that very player.
std::optional<Player> BoardServer::Authorize(const HttpRequest& req, HttpResponse& res,
                                             const std::string& id) {
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // The prefix is compared exactly, capital B and one space included. A header that is nothing
    // but the prefix is refused too, so an empty token is never hashed and looked up.
    if (header.compare(0, prefix.size(), prefix) != 0 || header.size() == prefix.size()) {
        Refuse(res, 401, "a bearer token is required");
        return std::nullopt;
    }
    // The store holds the token's hash, as CreatePlayer made it, so hashes are what is compared.
    const std::string hash = Sha256Hex(header.substr(prefix.size()));
    std::optional<Player> player = id.empty() ? m_store.FindPlayerByToken(hash) : m_store.FindPlayer(id);
    // For a look-up by id this comparison is what ties the token to the player. An unknown player
    // and a wrong token get the same answer.
    if (!player || !SameSecret(hash, player->tokenHash)) {
        Refuse(res, 401, "wrong token");
        return std::nullopt;
    }
    return player;
}

// Counts one submission against both the player and the address, each over 60 seconds. The
// prefixes in the keys keep these counts apart from each other and from those of CreatePlayer. A
// setting of 0 switches its limit off, in Take.
std::optional<Refusal> BoardServer::WithinRate(const std::string& player,
                                               const std::string& address) {
    const int perPlayer = m_settings.submissionsPerMinute;
    const int perAddress = m_settings.submissionsPerAddressMinute;
    return Take(
        m_store,
        {{{"submissions-by-player:" + player, perPlayer, 60},
          "more than " + std::to_string(perPlayer) + " submissions a minute"},
         {{"submissions-by-address:" + AddressKey(address), perAddress, 60},
          "more than " + std::to_string(perAddress) + " submissions a minute from this address"}},
        m_settings.clock());
}

// Makes an account and hands out its token. The name is checked before the limits are taken, so a
// malformed name costs the address nothing, while a well-formed name that turns out to be taken
// has used a slot.
void BoardServer::CreatePlayer(const HttpRequest& req, HttpResponse& res) {
    std::optional<json> body = BodyObject(req, res);
    if (!body) return;
    std::string name;
    // A null name counts as none given, and the player gets a pseudonym.
    if (body->contains("name") && !(*body)["name"].is_null()) {
        if (!(*body)["name"].is_string()) return Refuse(res, 400, "the name must be a string");
        NameCheck checked = CheckName((*body)["name"].get<std::string>());
        if (!checked.problem.empty()) return Refuse(res, 400, checked.problem);
        // What is stored is the name CheckName returned, not the text as sent.
        name = std::move(checked.name);
    }
    const std::string address = AddressKey(req.remote_addr);
    const int perHour = m_settings.playersPerAddressHour, perDay = m_settings.playersPerAddressDay;
    if (std::optional<Refusal> refusal = Take(
            m_store,
            {{{"players-by-address:" + address, perHour, 60 * 60},
              "more than " + std::to_string(perHour) + " players made an hour from this address"},
             {{"players-by-address-day:" + address, perDay, 24 * 60 * 60},
              "more than " + std::to_string(perDay) + " players made a day from this address"}},
            m_settings.clock()))
        return Refuse(res, *refusal);
    // A name given is theirs or refused; a pseudonym taken is drawn again, so none repeats.
    const bool given = !name.empty();
    for (int tries = 0; tries < PSEUDONYM_TRIES; ++tries) {
        // The token and id are drawn afresh on each try as well. A given name stays the same, so
        // for it only a clash of ids leads to another round.
        if (!given) name = MakePseudonym();
        const std::string token = RandomHex(32);
        Player player{RandomHex(8), name, Sha256Hex(token)};
        // An empty string here means a failed draw or hash; stopping now keeps an account without
        // a usable token out of the store.
        if (token.empty() || player.id.empty() || player.tokenHash.empty())
            return Refuse(res, 500, "no random numbers");
        // The insert itself tells whether the name is free. A look-up made beforehand could be out
        // of date by the time of the insert.
        switch (m_store.AddPlayer(player)) {
            case AddOutcome::Added:
                // The token leaves the server only in this answer. Just its hash was stored, so it
                // cannot be shown again later.
                return Answer(res, 200,
                              {{"player", player.id}, {"token", token}, {"name", player.name}});
            case AddOutcome::NameTaken:
                if (given) return Refuse(res, 409, "the name is taken");
                break;
            case AddOutcome::IdTaken:
                break;
        }
    }
    Refuse(res, Refusal{503, "no free name was found; try again", 1});
}

void BoardServer::DeletePlayer(const HttpRequest& req, HttpResponse& res) {
    const std::string id = req.matches[1];
    // The id comes from the path, so the token must be that player's own: nobody deletes another's
    // account with a valid token of theirs.
    if (!Authorize(req, res, id)) return;
    m_store.DeletePlayer(id);
    Answer(res, 200, {{"deleted", true}});
}

// The body may leave the player out; `id` is then empty and Authorize finds the player by the
// token.
void BoardServer::IssueTicket(const HttpRequest& req, HttpResponse& res) {
    std::optional<json> body = BodyObject(req, res);
    if (!body) return;
    std::string id;
    if (body->contains("player")) {
        if (!(*body)["player"].is_string()) return Refuse(res, 400, "player must be a string");
        id = (*body)["player"].get<std::string>();
    }
    std::optional<Player> player = Authorize(req, res, id);
    if (!player) return;
    // The issue time is the server's clock, the same one CheckVersionAndTicket later measures the
    // ticket's age with. The last field marks the ticket as unused.
    Ticket ticket{RandomHex(16), player->id, RandomBelow(SEED_LIMIT), m_settings.clock(), false};
    // A seed of 0 counts as a failed draw, so no ticket goes out with it.
    if (ticket.id.empty() || ticket.seed == 0) return Refuse(res, 500, "no random numbers");
    m_store.AddTicket(ticket, m_settings.ticketLifetimeSeconds, m_settings.ticketsPerPlayer);
    Answer(res, 200, {{"ticket", ticket.id}, {"seed", ticket.seed}});
}

void BoardServer::SubmitScore(const HttpRequest& req, HttpResponse& res) {
    std::optional<json> body = BodyObject(req, res);
    if (!body) return;
    const json& b = *body;
    if (!b.contains("player") || !b["player"].is_string())
        return Refuse(res, 400, "player must be a string");
    std::optional<Player> player = Authorize(req, res, b["player"].get<std::string>());
    if (!player) return;
    // Taken before the fields are looked at, so a malformed submission and a retry use up the rate
    // as well.
    if (std::optional<Refusal> refusal = WithinRate(player->id, req.remote_addr))
        return Refuse(res, *refusal);
    if (std::optional<Refusal> refusal = ScoreFieldsProblem(b)) return Refuse(res, *refusal);
    const long long score = b["score"].get<long long>();
    const std::string ticketId = b["ticket"].get<std::string>();
    // A reference into the parsed body, which saves copying a large string. `body` must therefore
    // live until the commit is done, replay included.
    const std::string& record = b["record"].get_ref<const std::string&>();
    // Measured before the header is parsed and the record hashed, so neither works on an oversized
    // text.
    if (record.size() > m_settings.limits.maxBytes)
        return Refuse(
            res, 413,
            "the record is longer than " + std::to_string(m_settings.limits.maxBytes) + " bytes");
    std::string error;
    const std::optional<RecordHeader> header = ReadRecordHeader(record, m_settings.limits, error);
    if (!header) return Refuse(res, 422, error);
    // The hash of the whole text is the record's identity, in this look-up and in the commit. It
    // is looked up ahead of the ticket check because an accepted record has spent its ticket: its
    // player's retry would otherwise hear that the ticket was used instead of getting the earlier
    // answer.
    const std::string hash = Sha256Hex(record);
    if (std::optional<Submission> s = m_store.FindSubmission(hash))
        return AnswerEarlier(res, *s, player->id, score);

    Ticket ticket;
    if (std::optional<Refusal> refusal =
            CheckVersionAndTicket(*header, ticketId, player->id, ticket)) {
        // A copy of this record committed since the look-up above: its answer, not "used".
        if (std::optional<Submission> s = m_store.FindSubmission(hash))
            return AnswerEarlier(res, *s, player->id, score);
        return Refuse(res, *refusal);
    }
    // The dear step: the thread waits here until the replay has ended or is given up.
    if (std::optional<Refusal> refusal = CheckReplay(record, *header, ticket, score))
        return Refuse(res, *refusal);
    // `ticket` was read before the replay and may have been spent since; the commit checks again.
    CommitScore(res, header->version, ticket, hash, record, score, player->id);
}

// Tests what can be refused without a replay and fills `ticket` only on success. The play's length
// is held against the ticket's age plus a margin: for a ticket 100 s old and a margin of 30 s, a
// play of 130 s passes and one of 131 s is refused, unless fast plays are allowed.
std::optional<Refusal> BoardServer::CheckVersionAndTicket(const RecordHeader& header,
                                                          const std::string& ticketId,
                                                          const std::string& player,
                                                          Ticket& ticket) {
    const std::string version = std::to_string(header.version);
    // Also guards ReplaySettingsFor, whose at() would throw for a version that is not listed.
    if (!m_settings.games.count(header.version))
        return Refusal{422, "records of version " + version + " are not ranked here"};
    if (m_settings.retired.count(header.version))
        return Refusal{422, "version " + version + " is retired"};
    if (header.ticket != ticketId) return Refusal{422, "the record is of another ticket"};
    const std::optional<Ticket> found = m_store.FindTicket(ticketId);
    if (!found) return Refusal{422, "unknown ticket"};
    if (found->player != player) return Refusal{422, "the ticket is another player's"};
    if (found->used) return Refusal{422, "the ticket was used"};
    // A ticket exactly as old as its lifetime still counts: with 3600 s, an age of 3600 passes and
    // 3601 does not.
    if (m_settings.clock() - found->issued > m_settings.ticketLifetimeSeconds)
        return Refusal{422, "the ticket expired"};
    if (header.seed != found->seed) return Refusal{422, "the record is not of the ticket's seed"};
    // A play cannot have been played in less time than it takes: a headless run's can.
    if (!m_settings.allowFastPlays &&
        static_cast<double>(m_settings.clock() - found->issued + m_settings.playTimeMarginSeconds) <
            header.seconds)
        return Refusal{422, "the play is longer than the time since its ticket"};
    ticket = *found;
    return std::nullopt;
}

// Accepts only a replay that finished with exactly the score sent; one that reaches 120 when 100
// was sent is refused like one that falls short. The seed is taken from the stored ticket, not
// from the record.
std::optional<Refusal> BoardServer::CheckReplay(const std::string& record,
                                                const RecordHeader& header, const Ticket& ticket,
                                                long long score) {
    const ReplaySettings replay = ReplaySettingsFor(m_settings, header, ticket.seed);
    const ReplayJob job{record,           header.version,    replay.game,          replay.seed,
                        replay.maxFrames, replay.cpuSeconds, replay.timeoutSeconds};
    // Keyed by the record: a retry sent while the first copy replays waits for that replay.
    auto running = m_replays->Run(Sha256Hex(record), job);
    // No room in the queue: nothing was replayed, so the ticket stays unspent and the same
    // submission can be sent again.
    if (!running) return Refusal{503, "too many replays waiting; try again later", 10};
    ReplayResult result;
    try {
        // Blocks until the replay's result is there.
        result = running->get();
    } catch (const ReplayUnanswered&) {
        // The ticket stays unspent: the retry joins the replay if it still runs.
        return Refusal{503, "the replay has not ended yet; try again later", 10};
    }
    if (result.finished && result.score == score) return std::nullopt;
    // A replay costs what it costs once: its ticket is spent whatever the verdict, and the
    // refusal never names the score reached, which would let a ticket be tried score by score.
    m_store.UseTicket(ticket.id);
    // A replay that did not finish passes its own error text on to the client.
    if (!result.finished) return Refusal{422, result.error};
    return Refusal{422, "the replay does not reach the score sent"};
}

void BoardServer::CommitScore(HttpResponse& res, int version, const Ticket& ticket,
                              const std::string& hash, const std::string& record, long long score,
                              const std::string& player) {
    Standing standing;
    // The earlier checks ran before a replay that may take long, so the store decides again here.
    // `standing` is what the accepted answer reports.
    switch (m_store.Commit(version, ticket, hash, record, score, standing)) {
        case CommitOutcome::Accepted:
            break;
        // Two different records on one ticket can both pass CheckVersionAndTicket before either
        // commits; the later one ends here.
        case CommitOutcome::TicketUsed:
            return Refuse(res, 422, "the ticket was used");
        // The account went away during the replay; the answer is the one Authorize gives for an
        // unknown player.
        case CommitOutcome::PlayerGone:
            return Refuse(res, 401, "wrong token");
        case CommitOutcome::RecordTaken:
            // Sent twice at once: the first to finish counts.
            if (std::optional<Submission> s = m_store.FindSubmission(hash))
                return AnswerEarlier(res, *s, player, score);
            // Reached only when the look-up finds no submission for the hash.
            return Refuse(res, 409, "another player sent this record first");
    }
    // Only an accepted commit gets here, since the other outcomes return inside the switch.
    AnswerAccepted(res, standing);
}

void BoardServer::GetTop(const HttpRequest& req, HttpResponse& res) {
    long long n = 10;
    if (req.has_param("n")) {
        const std::optional<long long> given = QueryNumber(req, "n");
        if (!given || *given < 1) return Refuse(res, 400, "n must be a whole number, 1 or more");
        // Too large a number is cut, not refused: n=500 gives 100 rows, while n=0 is a 400.
        n = std::min<long long>(*given, TOP_LIMIT);
    }
    const std::optional<int> version = BoardVersion(req, res);
    if (!version) return;
    // Top sets this to the number of players on the board, which can be larger than the number of
    // rows returned.
    long long players = 0;
    const std::vector<TopEntry> top = m_store.Top(*version, static_cast<int>(n), players);
    json rows = json::array();
    for (const TopEntry& e : top) rows.push_back({{"name", e.name}, {"score", e.score}});
    Answer(res, 200, {{"players", players}, {"top", rows}});
}

// The version asked for, or the current one; on nullopt the 400 is already written. The number is
// not checked against the listed games, so the board of a retired version can still be read.
std::optional<int> BoardServer::BoardVersion(const HttpRequest& req, HttpResponse& res) {
    if (!req.has_param("version")) return CurrentVersion();
    const std::optional<long long> given = QueryNumber(req, "version");
    if (!given) {
        Refuse(res, 400, "version must be a whole number");
        return std::nullopt;
    }
    // QueryNumber's upper bound of 999999999 fits an int, so the cast loses nothing.
    return static_cast<int>(*given);
}

// Needs no token: a standing is public, and the answer holds the name and figures but nothing of
// the account's token.
void BoardServer::GetPlayer(const HttpRequest& req, HttpResponse& res) {
    const std::optional<int> version = BoardVersion(req, res);
    if (!version) return;
    const std::optional<Player> player = m_store.FindPlayer(req.matches[1]);
    if (!player) return Refuse(res, 404, "no such player");
    json answer = StandingJson(m_store.StandingOf(*version, player->id));
    answer["name"] = player->name;
    Answer(res, 200, answer);
}

// Gives the text of a player's best accepted play, also without a token. The two 404s differ: the
// player may be unknown, or known with no record kept for this version.
void BoardServer::GetRun(const HttpRequest& req, HttpResponse& res) {
    const std::optional<int> version = BoardVersion(req, res);
    if (!version) return;
    const std::optional<Player> player = m_store.FindPlayer(req.matches[1]);
    if (!player) return Refuse(res, 404, "no such player");
    const std::optional<std::string> record = m_store.BestRecord(*version, player->id);
    if (!record) return Refuse(res, 404, "no accepted play of this player is kept");
    // Text a browser shows as text, never sniffed into a page that runs.
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(*record, "text/plain; charset=utf-8");
}

// The slash at the end matters: a browser resolves the relative links of the page under /play/
// only when the address ends with it.
void BoardServer::PlayRedirect(const HttpRequest&, HttpResponse& res) {
    PlayFiles::IsolationHeaders(res);
    res.status = 301;
    res.set_header("Location", "/play/");
    res.set_content("/play/\n", "text/plain; charset=utf-8");
}

void BoardServer::PlayFile(const HttpRequest& req, HttpResponse& res) {
    // PlayFiles writes the whole answer; the lines below serve a server without a play folder.
    if (m_play) return m_play->Serve(req.matches[1], req, res);
    PlayFiles::IsolationHeaders(res);
    res.status = 404;
    res.set_content("this server has no browser build to play\n", "text/plain; charset=utf-8");
}

// Builds the whole page as one string from the same Top call that GetTop uses, for the current
// version. Stored text goes through HtmlEscape before it enters the markup.
void BoardServer::Page(const HttpRequest&, HttpResponse& res) {
    long long players = 0;
    const std::vector<TopEntry> top = m_store.Top(CurrentVersion(), TOP_LIMIT, players);
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Frostclimb: top 100</title>\n<style>\n"
        "body{font-family:sans-serif;margin:0 auto;max-width:32em;padding:1em .5em}\n"
        // Fixed layout: the header row sets the columns, so no name can widen its column and
        // push the scores off a narrow phone; a long name ends in an ellipsis instead.
        "table{width:100%;border-collapse:collapse;table-layout:fixed}\n"
        "td,th{padding:.4em .3em;border-bottom:1px solid #ccc;text-align:left;white-space:nowrap}\n"
        "td.name{overflow:hidden;text-overflow:ellipsis}\n"
        ".rank{width:2em}.score{width:5em}.run{width:3.5em}\n"
        ".rank,.score{text-align:right;font-variant-numeric:tabular-nums}\n"
        // A finger's size, the one thing on the page to tap.
        "#play a{display:inline-block;padding:.6em 1.4em;border:1px solid;border-radius:.4em}\n"
        "</style>\n</head>\n<body>\n<h1>Frostclimb: top 100</h1>\n";
    if (m_play) html += "<p id=\"play\"><a href=\"/play/\">play</a></p>\n";
    html += "<p id=\"players\">" + std::to_string(players) +
            (players == 1 ? " player" : " players") + " on the board</p>\n";
    if (top.empty()) {
        html += "<p id=\"empty\">No scores yet.</p>\n";
    } else {
        html +=
            "<table id=\"top\">\n<thead><tr><th class=\"rank\">#</th><th>Name</th>"
            "<th class=\"score\">Score</th><th class=\"run\">Run</th></tr></thead>\n"
            "<tbody>\n";
        // Relies on the rows coming highest score first. Scores of 90, 80, 80, 70 get the ranks 1,
        // 2, 2, 4. The start value of -1 equals no accepted score, since negative ones are
        // refused, so the first row always gets rank 1.
        long long rank = 0, previous = -1;
        for (size_t i = 0; i < top.size(); ++i) {
            // Equal scores share a rank, as the API counts it.
            if (top[i].score != previous) rank = static_cast<long long>(i) + 1;
            previous = top[i].score;
            // The run that proves the best, where it is kept.
            const std::string run =
                top[i].hasRecord
                    ? "<a href=\"/v1/runs/" + HtmlEscape(top[i].player) + "\">record</a>"
                    : "";
            html += "<tr><td class=\"rank\">" + std::to_string(rank) + "</td><td class=\"name\">" +
                    HtmlEscape(top[i].name) + "</td><td class=\"score\">" +
                    std::to_string(top[i].score) + "</td><td class=\"run\">" + run + "</td></tr>\n";
        }
        html += "</tbody>\n</table>\n";
    }
    html += "</body>\n</html>\n";
    // A browser may keep the page but must ask again before showing it, so a reload brings the
    // present scores.
    res.set_header("Cache-Control", "no-cache");
    res.set_content(html, "text/html; charset=utf-8");
}

}  // namespace board
