#include "board/RedisStore.h"

#include "board/RedisReply.h"

#include <algorithm>
#include <chrono>

namespace board {

namespace {


// Numbers kept in hashes and sorted sets come back as text, and Redis may write a large score with
// an exponent, which stod reads. A missing value gives 0; text that is no number throws.
long long Int(const redisReply* r) {
    if (!r) return 0;
    if (r->type == REDIS_REPLY_INTEGER) return r->integer;
    if (r->type == REDIS_REPLY_STRING) {
        try {
            return static_cast<long long>(std::stod(std::string(r->str, r->len)));
        } catch (...) {
            throw StoreError("redis: not a number");
        }
    }
    return 0;
}

// Marks the ticket used, keeps the record's hash and raises the best with its record (CH
// counts a raise, not an equal score), or changes nothing. A record kept already is told
// before its spent ticket, so that a retry that shared its replay hears the first answer.
// KEYS: ticket, submission, board, player's submissions, player's boards, player, board's
// records. ARGV: player, score, hash, version, record.
const char* const COMMIT_SCRIPT = R"(
if redis.call('EXISTS', KEYS[6]) == 0 then return {-3} end
if redis.call('EXISTS', KEYS[2]) == 1 then return {-2} end
if redis.call('HGET', KEYS[1], 'used') ~= '0' then return {-1} end
redis.call('HSET', KEYS[1], 'used', '1')
if redis.call('ZADD', KEYS[3], 'GT', 'CH', ARGV[2], ARGV[1]) == 1 then
  redis.call('HSET', KEYS[7], ARGV[1], ARGV[5])
end
local best = redis.call('ZSCORE', KEYS[3], ARGV[1])
local rank = redis.call('ZCOUNT', KEYS[3], '(' .. best, '+inf') + 1
local players = redis.call('ZCARD', KEYS[3])
redis.call('HSET', KEYS[2], 'player', ARGV[1], 'score', ARGV[2], 'best', best,
           'rank', rank, 'players', players)
redis.call('SADD', KEYS[4], ARGV[3])
redis.call('SADD', KEYS[5], ARGV[4])
return {0, tonumber(best), rank, players}
)";

// KEYS: player, names, player's submissions, player's boards, name keys, player's unused
// tickets. ARGV: player, key prefix.
const char* const DELETE_SCRIPT = R"(
if redis.call('EXISTS', KEYS[1]) == 0 then return 0 end
for _, v in ipairs(redis.call('SMEMBERS', KEYS[4])) do
  redis.call('ZREM', ARGV[2] .. 'board:' .. v, ARGV[1])
  redis.call('HDEL', ARGV[2] .. 'best-records:' .. v, ARGV[1])
end
for _, h in ipairs(redis.call('SMEMBERS', KEYS[3])) do
  redis.call('DEL', ARGV[2] .. 'sub:' .. h)
end
for _, t in ipairs(redis.call('ZRANGE', KEYS[6], 0, -1)) do
  redis.call('DEL', ARGV[2] .. 'ticket:' .. t)
end
local token = redis.call('HGET', KEYS[1], 'token')
if token then redis.call('DEL', ARGV[2] .. 'token:' .. token) end
local nameKey = redis.call('HGET', KEYS[1], 'name-key')
if nameKey and redis.call('HGET', KEYS[5], nameKey) == ARGV[1] then
  redis.call('HDEL', KEYS[5], nameKey)
end
redis.call('DEL', KEYS[1], KEYS[3], KEYS[4], KEYS[6])
redis.call('HDEL', KEYS[2], ARGV[1])
return 1
)";

// The player with their name's key, unless the id or the key is taken: 0 added, 1 id taken,
// 2 name taken. KEYS: player, names, name keys, token. ARGV: player, name, name key, token hash.
const char* const ADD_PLAYER_SCRIPT = R"(
if redis.call('EXISTS', KEYS[1]) == 1 then return 1 end
if redis.call('HEXISTS', KEYS[3], ARGV[3]) == 1 then return 2 end
redis.call('HSET', KEYS[1], 'token', ARGV[4], 'name', ARGV[2], 'name-key', ARGV[3])
redis.call('HSET', KEYS[2], ARGV[1], ARGV[2])
redis.call('HSET', KEYS[3], ARGV[3], ARGV[1])
redis.call('SET', KEYS[4], ARGV[1])
return 0
)";

// The ticket, then its player's unused ones trimmed to the newest ARGV[5]. The sorted set holds
// the player's unused tickets in the order they were issued; the used and the forgotten leave
// it here, so that it never grows past the cap. 0, or -1 when the id is taken.
// KEYS: ticket, player's unused tickets. ARGV: player, seed, issued, seconds kept, cap, ticket
// key prefix, ticket id.
const char* const ADD_TICKET_SCRIPT = R"(
if redis.call('EXISTS', KEYS[1]) == 1 then return -1 end
redis.call('HSET', KEYS[1], 'player', ARGV[1], 'seed', ARGV[2], 'issued', ARGV[3], 'used', '0')
redis.call('EXPIRE', KEYS[1], ARGV[4])
for _, id in ipairs(redis.call('ZRANGE', KEYS[2], 0, -1)) do
  if redis.call('HGET', ARGV[6] .. id, 'used') ~= '0' then redis.call('ZREM', KEYS[2], id) end
end
local last = redis.call('ZRANGE', KEYS[2], -1, -1, 'WITHSCORES')
redis.call('ZADD', KEYS[2], (tonumber(last[2]) or 0) + 1, ARGV[7])
local over = redis.call('ZCARD', KEYS[2]) - tonumber(ARGV[5])
if over > 0 then
  for _, id in ipairs(redis.call('ZRANGE', KEYS[2], 0, over - 1)) do
    redis.call('DEL', ARGV[6] .. id)
  end
  redis.call('ZREMRANGEBYRANK', KEYS[2], 0, over - 1)
end
redis.call('EXPIRE', KEYS[2], ARGV[4])
return 0
)";

// One take of every limit or none; each is a sorted set of takes scored by the second the take
// leaves the window, and a member unique among those of that second. {-1} when taken, else
// {the full limit's index from 0, seconds until its oldest take leaves}.
// KEYS: the limits. ARGV: now, then the limit and the window of each.
const char* const TAKE_SCRIPT = R"(
local now = tonumber(ARGV[1])
for i, key in ipairs(KEYS) do
  redis.call('ZREMRANGEBYSCORE', key, '-inf', now)
  if redis.call('ZCARD', key) >= tonumber(ARGV[2 * i]) then
    local oldest = redis.call('ZRANGE', key, 0, 0, 'WITHSCORES')
    return {i - 1, math.max(tonumber(oldest[2]) - now, 1)}
  end
end
for i, key in ipairs(KEYS) do
  local window = tonumber(ARGV[2 * i + 1])
  local leaves = now + window
  local member = string.format('%d#%d', leaves, redis.call('ZCOUNT', key, leaves, leaves))
  redis.call('ZADD', key, leaves, member)
  redis.call('EXPIRE', key, window)
end
return {-1}
)";

// One answer for the top list: the count, then the best, name, id and whether the record is
// kept of each, best first. KEYS: board, names, board's records. ARGV: n.
const char* const TOP_SCRIPT = R"(
local ids = redis.call('ZREVRANGE', KEYS[1], 0, tonumber(ARGV[1]) - 1, 'WITHSCORES')
local out = {redis.call('ZCARD', KEYS[1])}
for i = 1, #ids, 2 do
  out[#out + 1] = ids[i + 1]
  out[#out + 1] = redis.call('HGET', KEYS[2], ids[i]) or ''
  out[#out + 1] = ids[i]
  out[#out + 1] = redis.call('HEXISTS', KEYS[3], ids[i])
end
return out
)";

// The fields of each top entry in TOP_SCRIPT's answer.
constexpr size_t TOP_FIELDS = 4;

}  // namespace

// One connection taken from the idle list for one call, and given back unless it broke.
class RedisStore::Lease final {
public:
    // Takes the connection given back last, or makes a new one after the lock is released, so that
    // a slow connect does not hold up other threads. If that fails the constructor throws and the
    // destructor does not run, which is why the destructor can use the context without a null
    // check.
    explicit Lease(RedisStore& store) : m_store(store) {
        {
            std::lock_guard lock(store.m_mutex);
            if (!store.m_idle.empty()) {
                m_context = store.m_idle.back();
                store.m_idle.pop_back();
            }
        }
        std::string error;
        if (!m_context) m_context = store.Connect(error);
        if (!m_context) throw StoreError(error);
    }
    ~Lease() {
        if (m_context->err) {
            redisFree(m_context);
            return;
        }
        std::lock_guard lock(m_store.m_mutex);
        m_store.m_idle.push_back(m_context);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    Reply Run(const std::vector<std::string>& args) {
        Append(args);
        return Get();
    }
    // Only queues the command; it is sent when a reply is asked for, so several can share one
    // round trip. Lengths go along with the pointers, so the arguments may hold any bytes.
    void Append(const std::vector<std::string>& args) {
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const std::string& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        if (redisAppendCommandArgv(m_context, static_cast<int>(args.size()), argv.data(),
                                   lengths.data()) != REDIS_OK)
            throw StoreError(std::string("redis: ") + m_context->errstr);
    }
    // Replies come in the order in which the commands were appended.
    Reply Get() {
        void* raw = nullptr;
        if (redisGetReply(m_context, &raw) != REDIS_OK || !raw) {
            // Marks the context as broken even if hiredis did not, so that the destructor frees it
            // instead of giving it back.
            if (!m_context->err) m_context->err = REDIS_ERR_OTHER;
            throw StoreError(std::string("redis: ") + m_context->errstr);
        }
        // Owned before the type is checked, so the throw below frees it too.
        Reply reply(static_cast<redisReply*>(raw));
        if (reply->type == REDIS_REPLY_ERROR)
            throw StoreError("redis: " + std::string(reply->str, reply->len));
        return reply;
    }

private:
    RedisStore& m_store;
    redisContext* m_context = nullptr;
};

// The caller owns the result. On failure it is null and error says why; hiredis gives a null
// context only when it cannot allocate one.
redisContext* RedisStore::Connect(std::string& error) const {
    const timeval timeout{2, 0};
    redisContext* c = redisConnectWithTimeout(m_host.c_str(), m_port, timeout);
    if (!c || c->err) {
        error = "redis at " + m_host + ":" + std::to_string(m_port) + ": " +
                (c ? c->errstr : "out of memory");
        if (c) redisFree(c);
        return nullptr;
    }
    // Limits each later read and write to 5 seconds. A timeout sets the context's error, so the
    // Lease drops that connection.
    redisSetTimeout(c, timeval{5, 0});
    return c;
}

std::unique_ptr<RedisStore> RedisStore::Open(const std::string& host, int port,
                                             const std::string& prefix, std::string& error) {
    std::unique_ptr<RedisStore> store(new RedisStore(host, port, prefix));
    try {
        Lease lease(*store);
        if (Str(lease.Run({"PING"}).get()) != "PONG") {
            error = "redis at " + host + ":" + std::to_string(port) + " does not answer PING";
            return nullptr;
        }
        store->AddNameKeys(lease);
    } catch (const StoreError& e) {
        error = e.what();
        return nullptr;
    }
    return store;
}

void RedisStore::AddNameKeys(Lease& lease) {
    const std::string filled = m_prefix + "name-keys-filled";
    if (Int(lease.Run({"EXISTS", filled}).get()) == 1) return;
    // Players kept before names were unique: the first seen keeps the name's key, a later one
    // with a clashing name keeps the name, and only new players are held to unique names.
    std::string cursor = "0";
    do {
        Reply page = lease.Run({"HSCAN", m_prefix + "names", cursor, "COUNT", "500"});
        if (page->type != REDIS_REPLY_ARRAY || page->elements != 2 ||
            page->element[1]->type != REDIS_REPLY_ARRAY)
            throw StoreError("redis: odd answer");
        cursor = Str(page->element[0]);
        const redisReply* pairs = page->element[1];
        for (size_t i = 0; i + 1 < pairs->elements; i += 2) {
            const std::string id = Str(pairs->element[i]);
            const std::string key = NameKey(Str(pairs->element[i + 1]));
            if (Int(lease.Run({"HSETNX", m_prefix + "name-keys", key, id}).get()) == 1)
                lease.Run({"HSET", Key("player", id), "name-key", key});
        }
    } while (cursor != "0");
    lease.Run({"SET", filled, "1"});
}

// Frees the idle connections only. One still on lease would come back to a destroyed store, so all
// calls must have ended.
RedisStore::~RedisStore() {
    for (redisContext* c : m_idle) redisFree(c);
}

AddOutcome RedisStore::AddPlayer(const Player& p) {
    Lease lease(*this);
    switch (Int(lease
                    .Run({"EVAL", ADD_PLAYER_SCRIPT, "4", Key("player", p.id), m_prefix + "names",
                          m_prefix + "name-keys", Key("token", p.tokenHash), p.id, p.name,
                          NameKey(p.name), p.tokenHash})
                    .get())) {
        case 0:
            return AddOutcome::Added;
        case 2:
            return AddOutcome::NameTaken;
        default:
            return AddOutcome::IdTaken;
    }
}

std::optional<Player> RedisStore::FindPlayerByToken(const std::string& tokenHash) {
    Lease lease(*this);
    const std::string id = Str(lease.Run({"GET", Key("token", tokenHash)}).get());
    if (id.empty()) return std::nullopt;
    Reply r = lease.Run({"HMGET", Key("player", id), "name", "token"});
    // The player's own entry must name the same token, so a token key left pointing at a deleted
    // or changed player finds nobody.
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 2 || Str(r->element[1]) != tokenHash)
        return std::nullopt;
    return Player{id, Str(r->element[0]), tokenHash};
}

std::optional<Player> RedisStore::FindPlayer(const std::string& id) {
    Lease lease(*this);
    Reply r = lease.Run({"HMGET", Key("player", id), "name", "token"});
    // HMGET answers a missing key with an array of nils, so the token field shows whether the
    // player exists.
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 2 || r->element[1]->type == REDIS_REPLY_NIL)
        return std::nullopt;
    return Player{id, Str(r->element[0]), Str(r->element[1])};
}

bool RedisStore::DeletePlayer(const std::string& id) {
    Lease lease(*this);
    return Int(lease
                   .Run({"EVAL", DELETE_SCRIPT, "6", Key("player", id), m_prefix + "names",
                         Key("player-subs", id), Key("player-boards", id), m_prefix + "name-keys",
                         Key("player-tickets", id), id, m_prefix})
                   .get()) == 1;
}

void RedisStore::AddTicket(const Ticket& t, long long lifetimeSeconds, int keepUnused) {
    Lease lease(*this);
    if (Int(lease
                .Run({"EVAL", ADD_TICKET_SCRIPT, "2", Key("ticket", t.id),
                      Key("player-tickets", t.player), t.player, std::to_string(t.seed),
                      std::to_string(t.issued),
                      std::to_string(std::max(lifetimeSeconds + TICKET_GRACE_SECONDS, 1LL)),
                      std::to_string(std::max(keepUnused, 1)), Key("ticket", ""), t.id})
                .get()) != 0)
        throw StoreError("ticket id taken");
}

std::optional<Ticket> RedisStore::FindTicket(const std::string& id) {
    Lease lease(*this);
    Reply r = lease.Run({"HMGET", Key("ticket", id), "player", "seed", "issued", "used"});
    // AddTicket writes "used" in its second command, so a ticket that has only its player yet
    // still counts as unknown.
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 4 || r->element[3]->type == REDIS_REPLY_NIL)
        return std::nullopt;
    return Ticket{id, Str(r->element[0]), Int(r->element[1]), Int(r->element[2]),
                  Str(r->element[3]) != "0"};
}

void RedisStore::UseTicket(const std::string& id) {
    Lease lease(*this);
    // Only a ticket that is there: HSET on a gone one would make a half ticket.
    if (Int(lease.Run({"EXISTS", Key("ticket", id)}).get()) == 1)
        lease.Run({"HSET", Key("ticket", id), "used", "1"});
}

std::optional<RateWait> RedisStore::TakeSlots(const std::vector<RateLimit>& limits, long long now) {
    if (limits.empty()) return std::nullopt;
    std::vector<std::string> args = {"EVAL", TAKE_SCRIPT, std::to_string(limits.size())};
    for (const RateLimit& l : limits) args.push_back(Key("rate", l.key));
    args.push_back(std::to_string(now));
    for (const RateLimit& l : limits) {
        args.push_back(std::to_string(l.limit));
        args.push_back(std::to_string(std::max(l.windowSeconds, 1LL)));
    }
    Lease lease(*this);
    Reply r = lease.Run(args);
    if (r->type != REDIS_REPLY_ARRAY || r->elements < 1) throw StoreError("redis: odd answer");
    const long long full = Int(r->element[0]);
    if (full < 0) return std::nullopt;
    if (r->elements != 2 || static_cast<size_t>(full) >= limits.size())
        throw StoreError("redis: odd answer");
    return RateWait{static_cast<size_t>(full), Int(r->element[1])};
}

// The rank and player count are those the commit script saved with the submission; scores that
// came later do not change them.
std::optional<Submission> RedisStore::FindSubmission(const std::string& hash) {
    Lease lease(*this);
    Reply r = lease.Run({"HMGET", Key("sub", hash), "player", "score", "best", "rank", "players"});
    if (r->type != REDIS_REPLY_ARRAY || r->elements != 5 || r->element[0]->type == REDIS_REPLY_NIL)
        return std::nullopt;
    return Submission{Str(r->element[0]), Int(r->element[1]),
                      Standing{true, Int(r->element[2]), Int(r->element[3]), Int(r->element[4])}};
}

CommitOutcome RedisStore::Commit(int version, const Ticket& ticket, const std::string& hash,
                                 const std::string& record, long long score, Standing& standing) {
    Lease lease(*this);
    const std::string v = std::to_string(version);
    Reply r =
        lease.Run({"EVAL", COMMIT_SCRIPT, "7", Key("ticket", ticket.id), Key("sub", hash),
                   Key("board", v), Key("player-subs", ticket.player),
                   Key("player-boards", ticket.player), Key("player", ticket.player),
                   Key("best-records", v), ticket.player, std::to_string(score), hash, v, record});
    if (r->type != REDIS_REPLY_ARRAY || r->elements < 1) throw StoreError("redis: odd answer");
    switch (Int(r->element[0])) {
        case -1: return CommitOutcome::TicketUsed;
        case -2: return CommitOutcome::RecordTaken;
        case -3: return CommitOutcome::PlayerGone;
        default: break;
    }
    if (r->elements != 4) throw StoreError("redis: odd answer");
    standing = {true, Int(r->element[1]), Int(r->element[2]), Int(r->element[3])};
    return CommitOutcome::Accepted;
}

std::optional<std::string> RedisStore::BestRecord(int version, const std::string& player) {
    Lease lease(*this);
    Reply r = lease.Run({"HGET", Key("best-records", std::to_string(version)), player});
    if (r->type != REDIS_REPLY_STRING) return std::nullopt;
    return Str(r.get());
}

Standing RedisStore::StandingOf(int version, const std::string& player) {
    Lease lease(*this);
    const std::string board = Key("board", std::to_string(version));
    Standing out;
    // Both questions go out in one round trip, and the replies are read below in the same order.
    lease.Append({"ZCARD", board});
    lease.Append({"ZSCORE", board, player});
    out.players = Int(lease.Get().get());
    Reply best = lease.Get();
    // Not on this board: the player count is filled in, and the rest keeps its defaults.
    if (best->type == REDIS_REPLY_NIL) return out;
    out.ranked = true;
    out.best = Int(best.get());
    // The bracket leaves out the best itself, so only higher scores count and ties share a rank:
    // with 90, 80, 80 and 70, both 80s are 2nd and 70 is 4th.
    out.rank = Int(lease.Run({"ZCOUNT", board, "(" + std::to_string(out.best), "+inf"}).get()) + 1;
    return out;
}

std::vector<TopEntry> RedisStore::Top(int version, int n, long long& players) {
    Lease lease(*this);
    const std::string v = std::to_string(version);
    Reply r = lease.Run({"EVAL", TOP_SCRIPT, "3", Key("board", v), m_prefix + "names",
                         Key("best-records", v), std::to_string(n)});
    if (r->type != REDIS_REPLY_ARRAY || r->elements < 1 || (r->elements - 1) % TOP_FIELDS != 0)
        throw StoreError("redis: odd answer");
    players = Int(r->element[0]);
    std::vector<TopEntry> out;
    for (size_t i = 1; i + TOP_FIELDS <= r->elements; i += TOP_FIELDS)
        out.push_back({Str(r->element[i + 1]), Int(r->element[i]), Str(r->element[i + 2]),
                       Int(r->element[i + 3]) == 1});
    return out;
}

// Writes without asking whether an id exists, so players already there are overwritten. Each score
// names its player by index, and at() throws if the index is out of range.
void RedisStore::BulkLoad(int version, const std::vector<Player>& players,
                          const std::vector<std::pair<size_t, long long>>& scores) {
    Lease lease(*this);
    const std::string v = std::to_string(version);
    const std::string board = Key("board", v);
    size_t pending = 0;
    // Reads one reply for each queued command. Doing so in batches keeps unread replies from
    // piling up without paying a round trip for each command.
    auto drain = [&] {
        for (; pending > 0; --pending) lease.Get();
    };
    for (const Player& p : players) {
        lease.Append({"HSET", Key("player", p.id), "token", p.tokenHash, "name", p.name});
        lease.Append({"HSET", m_prefix + "names", p.id, p.name});
        lease.Append({"SADD", Key("player-boards", p.id), v});
        lease.Append({"SET", Key("token", p.tokenHash), p.id});
        pending += 4;
        // Four commands a player: the first drain comes after 751 players, at 3004 pending.
        if (pending > 3000) drain();
    }
    for (const auto& [index, score] : scores) {
        lease.Append({"ZADD", board, "GT", std::to_string(score), players.at(index).id});
        if (++pending > 3000) drain();
    }
    // Reads the last, partly filled batch. Left unread, those replies would be taken by the
    // connection's next user as answers to its own commands.
    drain();
}

}  // namespace board
