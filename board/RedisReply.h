// hiredis replies as the board's Redis code reads them: owned, and their text.
#pragma once

#include <hiredis/hiredis.h>

#include <memory>
#include <string>

namespace board {

struct ReplyDeleter {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

/// A string or status reply's text; "" for any other.
inline std::string Str(const redisReply* r) {
    return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS)
               ? std::string(r->str, r->len)
               : std::string();
}

}  // namespace board
