#include "main/RunPlays.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "main/PlayProof.h"
#include "platform/core/Random.h"
#include "platform/core/Trace.h"
#include "platform/text/TextUtil.h"

namespace frostclimb {
namespace {

// A ticket given on the command line goes back to the server as a number when it is one.
nlohmann::json TicketValue(const std::string& word) {
    const bool digits = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return std::isdigit(c) != 0;
    });
    const std::optional<int64_t> number = digits ? fc::ParseWholeNumber(word) : std::nullopt;
    return number ? nlohmann::json(*number) : nlohmann::json(word);
}

}  // namespace

RunPlays::RunPlays(std::vector<RecordTicket> given, std::int64_t runSeed,
                   std::shared_ptr<fc::BoardLeaderboard> board, bool useBoardTickets)
    : m_given(std::move(given)),
      m_runSeed(runSeed),
      m_board(std::move(board)),
      m_useBoardTickets(useBoardTickets) {}

std::int64_t RunPlays::PlaySeed(std::int64_t runSeed, int number) {
    if (number <= 1) return runSeed;
    // splitmix64 of the pair: neighbouring runs and plays get unrelated levels.
    uint64_t z =
        static_cast<uint64_t>(runSeed) + 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(number);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<std::int64_t>(z >> 2);  // positive, as a drawn seed is
}

std::optional<RecordTicket> RunPlays::OnPlayScene(long frame) {
    ++m_play;
    m_playFrame = frame;
    m_startFrame = -1;
    std::optional<RecordTicket> ticket;
    std::optional<fc::BoardLeaderboard::Ticket> boardTicket;
    if (m_nextGiven < m_given.size() && m_given[m_nextGiven].frame <= frame) {
        ticket = m_given[m_nextGiven++];
        if (!ticket->seed) ticket->seed = m_runSeed;
    } else if (m_board && m_useBoardTickets && m_board->HeldTicket()) {
        boardTicket = m_board->TakeTicket();
        ticket = RecordTicket{frame, boardTicket->Word(), boardTicket->seed};
    }
    const std::int64_t seed = ticket ? *ticket->seed : PlaySeed(m_runSeed, m_play);
    fc::Random::Seed(static_cast<uint64_t>(seed));
    fc::Trace::Emit("play", {{"number", m_play}, {"seed", seed}, {"ranked", ticket.has_value()}});
    if (m_board) m_board->ClearRankedPlay();  // a ranked play left before its end is not reported
    if (ticket) {
        fc::Trace::Emit("seed", {{"value", seed}, {"ticket", true}});
        if (m_board) {
            const fc::BoardLeaderboard::Ticket sent =
                boardTicket ? *boardTicket
                            : fc::BoardLeaderboard::Ticket{TicketValue(ticket->id), seed};
            m_board->SetRankedPlay(sent, [this, t = *ticket] { return Proof(t); });
        }
    }
    if (m_board && m_useBoardTickets) m_board->FetchTicket();
    // The header holds a ticket the run started with; any other needs a line of its own.
    if (ticket && ticket->frame < 0) return std::nullopt;
    return ticket;
}

std::string RunPlays::Proof(const RecordTicket& ticket) const {
    const PlayProofHeader header{ticket.seed.value_or(m_runSeed), m_screenWidth, m_screenHeight,
                                 ticket.id};
    return PlayProof(header, m_lines ? m_lines() : "", m_playFrame, m_startFrame);
}

}  // namespace frostclimb
