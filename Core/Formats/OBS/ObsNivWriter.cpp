/*
 * Turns height differences into the text of a leveling observation file: a header, then for each
 * traverse a heading, its lines and a closing line, and last the file distance. ObsTraverse
 * formats the lines and sums the distance, either straight into the file's buffer or into
 * ObsTraverseLines, whose text is spliced in later once its numbers are known. TraverseObsWriter
 * puts the reduction in front and holds the first failure while the reduction runs on. finish
 * comes last: it throws that failure or commits the file.
 */
#include "Core/Formats/OBS/ObsNivWriter.h"

#include "Core/Common/Text.h"
#include "Core/Formats/OBS/LigneObs.h"
#include "Core/Nivellement/CheminementNiv.h"

#include <algorithm>
#include <fmt/format.h>
#include <iterator>

// The list must not be empty, as its front is read at once. A to B then B to C gives "A-C"; when
// the last forward target is the first origin, the central points go between them.
std::string routeText(const std::vector<Denivelee> &dns) {
    const auto lastForward =
        std::find_if(dns.rbegin(), dns.rend(), [](const Denivelee &dn) { return dn.type != "AR"; });
    const std::string first = dns.front().origin.value_or("");
    std::string route = first + "-";
    if (lastForward == dns.rend()) {
        // Only back halves: nothing leads forward, the list ends where it ends.
        return route + dns.back().target.value_or("");
    }
    const std::string last = lastForward->target.value_or("");
    if (first == last)
        for (const std::string &p : trouvePointsCentraux(dns))
            route += p + "-";
    return route + last;
}

// Gathers the route one height difference at a time, so that the list need not be kept. Back
// halves count only for the first origin and the last target.
void TraverseRoute::add(const Denivelee &dn) {
    if (count_++ == 0)
        first_ = dn.origin.value_or("");
    lastTarget_ = dn.target.value_or("");
    if (dn.type == "AR")
        return;
    // Two forward height differences in a row over the same points, the other way round:
    // the traverse turned around at the target of the first.
    if (forward_ > 0 && forwardOrigin_ == dn.target && forwardTarget_ == dn.origin) {
        // With A to B, B to C, C to B, B to A, the third reverses the second, so "C-" is noted and
        // the route reads "A-C-A".
        turnarounds_ += forwardTarget_.value_or("");
        turnarounds_ += '-';
        if (!turned_) {
            // The middle target is never named once the traverse has turned around.
            turned_ = true;
            // Swapping with an empty string frees the storage, which clear() may keep.
            std::string().swap(targets_);
            std::vector<std::size_t>().swap(targetEnds_);
        }
    }
    forwardOrigin_ = dn.origin;
    forwardTarget_ = dn.target;
    if (!turned_) {
        // The targets are joined in one string, each ending at its own entry of targetEnds_, which
        // saves a string per target.
        targets_ += dn.target.value_or("");
        targetEnds_.push_back(targets_.size());
    }
    ++forward_;
}

std::string TraverseRoute::text() const {
    std::string route = first_ + "-";
    if (forward_ == 0)
        return route + lastTarget_;
    const std::string last = forwardTarget_.value_or("");
    if (first_ == last) {
        if (turned_) {
            route += turnarounds_;
        } else {
            // A to B, B to C, C to A gives "BCA" with ends 1, 2, 3; the middle is 3 / 2 = 1, so
            // characters 1 to 2 name C. The index stays in range because, until a turnaround,
            // there is one end per forward height difference and at least one of them.
            const std::size_t middle = forward_ / 2;
            const std::size_t begin = middle == 0 ? 0 : targetEnds_[middle - 1];
            route.append(targets_, begin, targetEnds_[middle] - begin);
            route += '-';
        }
    }
    return route + last;
}

void TraverseRoute::clear() {
    *this = TraverseRoute();
}

ObsNivWriter::ObsNivWriter(const std::string &path, const ordered_json &niv)
    : path_(path), file_(path), out_(file_) {
    const std::string method = nivText(niv, "methodeSigma");
    std::string header = fmt::format("*** {}\n*** fichier créé le {}\n*** {} : {}.", absoluteNormalPath(path),
                                     localStampText(file_.creationTime()),
                                     Config::label(Config::dico_config_niv, "methodeSigma"),
                                     Config::label(Config::methodeSigma, method));
    if (method != "obs")
        header += fmt::format(" {} : {} mm", Config::label(Config::dico_config_niv, "ref_stdv"),
                              nivNumberText(niv, "ref_stdv"));
    header += "\n*** Format :\n";
    for (const char *title :
         {"***Code", "Origine", "Cible", "Valeur", "Sigma absolu", "Sigma relatif", "h origine", "h cible"})
        header += padColumn(title);
    header += "Commentaire\n\n";
    out_.add(header);
}

// The route takes the height difference before its line is checked. After a throw the two no
// longer agree, so the traverse must not be continued.
void ObsTraverse::appendLine(std::string &out, const Denivelee &dn, std::vector<std::string> &loops,
                             DiagnosticSink &said) {
    route_.add(dn);
    // The origin can be read here because appendDN throws when there is none.
    if (LigneObs::appendDN(out, dn, said))
        loops.push_back(*dn.origin);
    if (dn.type != "AR")
        distance_ += dn.distTotale;
}

void ObsTraverse::appendClosing(std::string &out) const {
    fmt::format_to(std::back_inserter(out), "* Distance cheminement : {} : {}m.\n\n", route_.text(),
                   fixedText(distance_, 1));
}

void ObsTraverse::clear() {
    route_.clear();
    distance_ = 0;
}

void ObsTraverseLines::add(const Denivelee &dn, DiagnosticSink &said) {
    // Counted before the refusal is tested, so that traverses begun after a failure still use up
    // their numbers.
    if (!open_) {
        open_ = true;
        ++started_;
    }
    if (refusal_)
        return;
    try {
        current_.appendLine(text_, dn, loops_, said);
    } catch (...) {
        // Kept instead of thrown, so that the traverses completed before it are written first and
        // the failure comes out at this part's turn.
        refusal_ = std::current_exception();
    }
}

void ObsTraverseLines::endTraverse() {
    // A traverse that gave no height difference gets no closing line and takes no number.
    if (!open_)
        return;
    open_ = false;
    if (!refusal_) {
        current_.appendClosing(text_);
        // Only completed traverses are recorded. Text left by a refused one lies past the last end
        // and is never copied.
        ended_.push_back({text_.size(), current_.distance()});
    }
    current_.clear();
}

void ObsTraverseLines::clear() {
    text_.clear();
    ended_.clear();
    loops_.clear();
    current_.clear();
    open_ = false;
    started_ = 0;
    refusal_ = nullptr;
}

void ObsNivWriter::heading(int number) {
    out_.add(fmt::format("* Cheminement n°{}\n", number));
    ++traverses_;
}

void ObsNivWriter::add(int number, const Denivelee &dn, DiagnosticSink &said) {
    if (current_ != number) {
        if (current_)
            endTraverse();
        heading(number);
        current_ = number;
    }
    traverse_.appendLine(out_.buffer(), dn, loops_, said);
    out_.flushIfFull();
}

// Headings are added here because the numbers depend on the parts written before. With ends 120
// and 200 and a first number of 5, characters 0 to 120 go under 5 and 120 to 200 under 6.
void ObsNivWriter::write(const ObsTraverseLines &lines, int firstNumber) {
    if (current_)
        endTraverse();
    const std::string_view text = lines.text_;
    std::size_t begin = 0;
    int number = firstNumber;
    for (const ObsTraverseLines::Ended &t : lines.ended_) {
        heading(number++);
        out_.add(text.substr(begin, t.end - begin));
        fileDistance_ += t.distance;
        begin = t.end;
    }
    loops_.insert(loops_.end(), lines.loops_.begin(), lines.loops_.end());
}

void ObsNivWriter::endTraverse() {
    traverse_.appendClosing(out_.buffer());
    // Read before clear(), which sets the distance back to zero.
    fileDistance_ += traverse_.distance();
    traverse_.clear();
    current_.reset();
    out_.flushIfFull();
}

void ObsNivWriter::finish(bool fileDistance) {
    if (current_)
        endTraverse();
    if (fileDistance)
        out_.add(fmt::format("* Distance fichier : {} : {}m.\n", path_, fixedText(fileDistance_, 1)));
    // The buffered text must reach the file before the commit.
    out_.flush();
    file_.commit();
}

// The reducer's callback holds `this`, so the object must stay at its address while the reducer is
// in use.
TraverseObsWriter::TraverseObsWriter(const std::string &path, const ordered_json &niv, bool suppr_crapauds,
                                     DiagnosticSink &out)
    : reducer_(
          niv, suppr_crapauds, [this](Denivelee &&dn) { give(dn); }, out) {
    try {
        writer_.emplace(path, niv);
    } catch (...) {
        refusal_ = std::current_exception();
    }
}

// To be called only from a catch block: elsewhere current_exception() is null, and finish would go
// on to use a writer that is gone.
void TraverseObsWriter::refuse() {
    refusal_ = std::current_exception();
    writer_.reset(); // its temporary file goes at once
}

namespace {

// What is said of a height difference without a line of its own leads to the field-book
// line of its span.
class SpanLineSink final : public DiagnosticSink {
public:
    SpanLineSink(DiagnosticSink &to, int line) : to_(to), line_(line) {}
    void say(std::string_view text, std::optional<int> line) override { to_.say(text, line ? line : line_); }

private:
    DiagnosticSink &to_;
    int line_;
};

} // namespace

void TraverseObsWriter::give(const Denivelee &dn) {
    // The check and the numbering come before the refusal test, so both go on as if the file were
    // still being written.
    if (inTraverse_)
        check_.take(dn);
    const int number = numbers_.take();
    if (refusal_)
        return;
    try {
        if (spanLine_ > 0) {
            SpanLineSink said(reducer_.said(), spanLine_);
            writer_->add(number, dn, said);
        } else {
            writer_->add(number, dn, reducer_.said());
        }
    } catch (...) {
        refuse();
    }
}

void TraverseObsWriter::add(const CheminementNiv &traverse, DiagnosticSink &said) {
    reducer_.sayTo(said);
    const bool numbered = numberedInFieldBook(traverse);
    if (numbered)
        ++inFieldBook_;
    if (!checking_ || !numbered) { // a collimation has no altitudes to check
        reducer_.reduce(traverse, inFieldBook_);
    } else {
        // The reduction span by span, so that the check knows the span each height
        // difference closes on.
        check_.beginTraverse(traverse, inFieldBook_);
        inTraverse_ = true;
        reducer_.beginTraverse(inFieldBook_);
        for (std::size_t i = 0; i < traverse.portees.size(); ++i) {
            // The span and its line are set before addSpan, because the reducer calls give() from
            // within.
            check_.beginSpan(i);
            spanLine_ = i < traverse.spanLines.size() ? traverse.spanLines[i] : 0;
            reducer_.addSpan(traverse.portees[i]);
        }
        // The flag and the span line are reset only afterwards, so whatever the reducer still
        // gives here is checked and tied to the last span.
        reducer_.endTraverse();
        inTraverse_ = false;
        spanLine_ = 0;
        check_.endTraverse();
    }
    endTraverse();
}

void TraverseObsWriter::write(const ObsTraverseLines &lines) {
    if (!refusal_) {
        try {
            writer_->write(lines, numbers_.last() + 1);
            // Tested after the writing, so the part's completed traverses go out before its
            // failure takes effect.
            if (lines.refusal())
                std::rethrow_exception(lines.refusal());
        } catch (...) {
            refuse();
        }
    }
    // Comes after the writing, which numbers from last() + 1, and applies even after a refusal.
    numbers_.skip(lines.traverses());
}

std::vector<std::string> TraverseObsWriter::finish() {
    if (refusal_)
        std::rethrow_exception(refusal_);
    // Without a refusal the writer exists, since it is dropped only when one is recorded. No
    // traverse means no file distance line.
    writer_->finish(writer_->traverses() > 0);
    return writer_->takeLoops();
}
