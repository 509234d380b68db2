/*
 * Picks the ticket for a run's first play, seeds the generator from it and gives the board a way
 * to fetch the play's record. SetHeader and SetRecordLines supply what RankedRecord puts together,
 * so both have to be called before the board asks for the record. OnPlayScene is called for each
 * play scene, but only its first call can rank a play; later calls at most ask the board for
 * another ticket.
 */
#include "main/RankedPlay.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <utility>

#include "platform/core/Random.h"
#include "platform/core/Trace.h"
#include "platform/text/TextUtil.h"

namespace frostclimb {
namespace {

// A ticket given on the command line goes back to the server as a number when it is one.
nlohmann::json TicketValue(const std::string& word) {
    // The empty test is needed because all_of is true for an empty range. "42" becomes the number
    // 42, while "t-1", or digits that ParseWholeNumber refuses, stay a text.
    const bool digits = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return std::isdigit(c) != 0;
    });
    const std::optional<int64_t> number = digits ? fc::ParseWholeNumber(word) : std::nullopt;
    return number ? nlohmann::json(*number) : nlohmann::json(word);
}

}  // namespace

// m_useBoardTickets reads the member m_given, which is declared and so initialised before it; the
// parameter has been moved from by then. A given ticket turns board tickets off for the whole run,
// fetching included.
RankedPlay::RankedPlay(std::optional<RecordTicket> given, long runSeed,
                       std::shared_ptr<fc::BoardLeaderboard> board, bool useBoardTickets)
    : m_given(std::move(given)),
      m_runSeed(runSeed),
      m_board(std::move(board)),
      m_useBoardTickets(useBoardTickets && !m_given) {}

std::optional<RecordTicket> RankedPlay::OnPlayScene(long frame) {
    std::optional<RecordTicket> ticket;
    std::optional<fc::BoardLeaderboard::Ticket> boardTicket;
    // The chance is used up even when no ticket is found, so a ticket that arrives later cannot
    // rank a second play.
    if (!m_firstDone) {
        m_firstDone = true;
        // A header ticket has frame -1 and always passes; one from a framed line counts only if
        // its frame has been reached.
        if (m_given && m_given->frame <= frame) {
            ticket = m_given;
            // The header form carries no seed of its own, so the run's seed stands in; the code
            // below relies on the seed being set.
            if (!ticket->seed) ticket->seed = m_runSeed;
        } else if (m_board && m_useBoardTickets && m_board->HeldTicket()) {
            boardTicket = m_board->TakeTicket();
            ticket = RecordTicket{frame, boardTicket->Word(), boardTicket->seed};
        }
    }
    if (ticket) {
        fc::Random::Seed(static_cast<uint64_t>(*ticket->seed));
        fc::Trace::Emit("seed", {{"value", *ticket->seed}, {"ticket", true}});
        if (m_board) {
            const fc::BoardLeaderboard::Ticket sent =
                boardTicket ? *boardTicket
                            : fc::BoardLeaderboard::Ticket{TicketValue(ticket->id), *ticket->seed};
            // The ticket is copied into the callback, but this object is held by pointer and must
            // outlive its use. The record is put together when the callback runs, so it includes
            // lines written after this point.
            m_board->SetRankedPlay(sent, [this, t = *ticket] { return RankedRecord(t); });
        }
    }
    if (m_board && m_useBoardTickets) m_board->FetchTicket();
    // The header holds a ticket the run started with; any other needs a line of its own.
    if (ticket && ticket->frame < 0) return std::nullopt;
    return ticket;
}

std::string RankedPlay::RankedRecord(const RecordTicket& ticket) const {
    std::string out = "version " + std::to_string(RECORD_VERSION) + "\nseed " +
                      std::to_string(ticket.seed.value_or(m_runSeed)) + "\nscreen " +
                      std::to_string(m_screenWidth) + "x" + std::to_string(m_screenHeight) + "\n" +
                      TicketLine(RecordTicket{-1, ticket.id, std::nullopt}) + "\n";
    // Without a line source the record is the header alone.
    std::istringstream lines(m_lines ? m_lines() : "");
    const std::string framed = " ticket ";
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(framed);
        // Drops lines such as "120 ticket ...", where only digits stand before the word, since the
        // header already carries the ticket. Lines that hold the word elsewhere are kept.
        const bool ticketLine = at != std::string::npos && at > 0 &&
                                std::all_of(line.begin(), line.begin() + static_cast<long>(at),
                                            [](unsigned char c) { return std::isdigit(c) != 0; });
        if (!ticketLine) out += line + "\n";
    }
    return out;
}

}  // namespace frostclimb
