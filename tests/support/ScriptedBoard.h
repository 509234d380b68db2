// A leaderboard server scripted on 127.0.0.1: the board API as the real one answers it, one
// ticket for every play, every score accepted. The requests it got can be read back.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/TestHttpServer.h"

namespace fc::test {

constexpr const char* TOKEN = "5ec417e470ce4711";
constexpr long TICKET_SEED = 987654;

// The board API as the server answers it.
class ScriptedBoard {
public:
    ScriptedBoard() {
        EXPECT_TRUE(server.Start());
        server.SetRoute("/v1/players", 200,
                        nlohmann::json{{"player", "p-1"}, {"token", TOKEN}}.dump());
        server.SetRoute("/v1/tickets", 200,
                        nlohmann::json{{"ticket", "tk-1"}, {"seed", TICKET_SEED}}.dump());
        SetScores(200,
                  nlohmann::json{{"accepted", true}, {"best", 9}, {"rank", 2}, {"players", 3}});
        SetTop(500);
        server.SetRoute("/v1/players/p-1", 200,
                        R"({"name":"Penguin-4821","best":9,"rank":2,"players":3})");
    }
    void SetScores(int status, const nlohmann::json& body) {
        server.SetRoute("/v1/scores", status, body.dump());
    }
    void SetTop(int best) {
        server.SetRoute(
            "/v1/top", 200,
            nlohmann::json{{"players", 3}, {"top", {{{"name", "Walrus-1"}, {"score", best}}}}}
                .dump());
    }
    std::string Url() const { return server.Url("/"); }
    std::vector<TestHttpServer::Request> Requests(const std::string& method,
                                                  const std::string& path) const {
        std::vector<TestHttpServer::Request> out;
        for (const auto& r : server.Requests())
            if (r.method == method && r.path == path) out.push_back(r);
        return out;
    }

    TestHttpServer server;
};

}  // namespace fc::test
