#pragma once

#include "Core/AbstractClasses/File.h"
#include "Core/Common/Errors.h"
#include "Core/Common/Parallel.h"
#include "Core/Common/RunContext.h"
#include "Core/Platform/Platform.h"

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

// What a block of a file's lines gave a reader: its items in line order and, when a line
// failed, that line's error with what it said before failing.
template <class Item> struct LineBlock {
    std::vector<Item> items;
    std::size_t looked = 0; // lines looked at, the failing one included
    std::exception_ptr error;
    SaidLines saidBeforeError;
};

// Reads the lines of a file as a reader walking them one after the other, with the lines
// read in blocks of `perBlock` on the calling thread and the helpers of `run` (see runInOrder):
//  - `read(k, text, said, items)` reads line k, whose text is `text` (a view valid only
//    during the call), on any thread and appends what it gives to `items`, each item keeping
//    what it said to `said` (taken with said.take()); what is said while line k is read is
//    about that line. It touches nothing shared;
//  - `take(item)` runs on this thread, in line order: it says what the item kept and hands
//    it to the reader's state machine.
// A failing line ends its block: the items before it are taken, what it said is said, then
// its error is raised (a value error that names no line is given the line it stands on).
// Progress is reported to `run` for every line looked at, and the mapped bytes of the lines
// read are given back. A block is taken only while the file the lines are mapped from is
// unchanged (see TextLines::requireUnchanged). `text` is shown as `shown` says (see EffectiveContent::cut).
template <class Item, class Read, class Take>
void readLinesInOrder(RunContext &run, const EffectiveContent &lines, std::size_t perBlock, std::size_t ahead,
                      Read &&read, Take &&take, LineShown shown = LineShown::Whole) {
    const std::size_t total = lines.size();
    const std::size_t blocks = (total + perBlock - 1) / perBlock;
    runInOrder<LineBlock<Item>>(
        run.helpers(), run, blocks,
        [&](std::size_t b, DiagnosticSink &) {
            LineBlock<Item> block;
            const std::size_t begin = b * perBlock;
            const std::size_t end = std::min(total, begin + perBlock);
            block.items.reserve(end - begin);
            // The block's lines, copied here only when the file's lines end in CR LF and are
            // shown whole; kept by each thread from block to block.
            std::optional<std::string> ownRoom;
            std::optional<std::vector<std::string_view>> ownTexts;
            std::string &room = platform::keptByThread(ownRoom, [] {});
            std::vector<std::string_view> &texts = platform::keptByThread(ownTexts, [] {});
            lines.cut(begin, end, room, texts, shown);
            SaidLines said;
            for (std::size_t k = begin; k < end; ++k) {
                const int lineNumber = lines.lineNumber(k);
                said.setLine(lineNumber);
                try {
                    read(k, texts[k - begin], said, block.items);
                } catch (const ValueError &e) {
                    block.error = e.line() ? std::current_exception()
                                           : std::make_exception_ptr(ValueError(e.what(), lineNumber));
                } catch (...) {
                    block.error = std::current_exception();
                }
                if (block.error) {
                    block.saidBeforeError = said.take();
                    block.looked = k + 1 - begin;
                    return block;
                }
            }
            block.looked = end - begin;
            return block;
        },
        [&](LineBlock<Item> block, std::size_t b) {
            // Lines of a file that has changed under the reader are not used: nothing of the
            // block is said or taken, whatever it gave.
            lines.requireUnchanged();
            const std::size_t begin = b * perBlock;
            const std::size_t end = begin + block.looked;
            for (std::size_t k = begin; k < end; ++k)
                run.progressEvery(ProgressStage::Reading, k, total);
            for (Item &item : block.items)
                take(item);
            if (block.error) {
                block.saidBeforeError.sayTo(run);
                std::rethrow_exception(block.error);
            }
            lines.releaseBefore(end);
        },
        ahead);
}
