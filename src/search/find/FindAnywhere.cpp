// RunFindAnywhere: the index made ready (or refused), the look-up, its rows as TSV or JSON.
#include "search/find/FindAnywhere.h"

#include "search/find/FindOutput.h"

#include "index/IndexBuilder.h"
#include "index/IndexLocation.h"
#include "index/SearchIndex.h"

#include "lookup/LookupCatalog.h"
#include "lookup/LookupError.h"

#include <chrono>
#include <cstdint>

namespace {

// Answers one find-anywhere query from the command line. The search index is checked and, if
// permitted, built; then it is opened and queried, and the rows are formatted as one TSV or JSON
// text. Rows go to the output stream, while progress and errors go to the error stream, so piped
// output holds data alone. The result is 0 on success, 2 when the index needs a build that the
// arguments forbid, and 1 for other reported failures.
void Write(FILE *file, std::string_view bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), file);
}

// Builds the whole output in memory from parallel arrays indexed by column. A null entry in texts
// means that the column is a number, taken from the same index of numbers: column 3, Group_ID, has
// no text and so prints numbers[3]. As numbers has four entries, a numeric column must stand among
// the first four; its 0 at index 2 just fills the place of Vendor, which is text.
std::string FormatRows(const partindex::TAnywhereResult &result, bool json)
{
    static const char *const kColumns[]
        = {"Part_ID", "Vendor_ID", "Vendor",  "Group_ID",   "GroupName",
           "Code",    "Name",      "Matched", "MatchedText"};
    std::string chunk;
    if (json) {
        chunk += "{\"total\": ";
        AppendInteger(chunk, result.Total);
        chunk += ", \"rows\": [";
    } else {
        for (size_t i = 0; i < std::size(kColumns); ++i)
            chunk += std::string(i > 0 ? "\t" : "") + kColumns[i];
        chunk += '\n';
    }
    bool first = true;
    for (const partindex::TAnywhereRow &row : result.Rows) {
        const int64_t numbers[] = {row.PartID, row.VendorID, 0, row.GroupID};
        const std::string *texts[]
            = {nullptr,   nullptr,   &row.Vendor, nullptr,         &row.Group,
               &row.Code, &row.Name, nullptr,     &row.MatchedText};
        // Kept in a named local because texts holds pointers, and this one must stay valid until
        // the columns are written.
        const std::string matched = partindex::MatchKindName(row.Matched);
        texts[7] = &matched;
        if (json)
            chunk += first ? "\n{" : ",\n{";
        first = false;
        for (size_t i = 0; i < std::size(kColumns); ++i) {
            if (json) {
                if (i > 0)
                    chunk += ", ";
                AppendJsonString(chunk, kColumns[i]);
                chunk += ": ";
            } else if (i > 0) {
                chunk += '\t';
            }
            if (texts[i] == nullptr)
                AppendInteger(chunk, numbers[i]);
            else if (json)
                AppendJsonString(chunk, *texts[i]);
            else
                AppendTsvText(chunk, *texts[i]);
        }
        if (json)
            chunk += '}';
        else
            chunk += '\n';
    }
    // An empty result closes the bracket on the same line, giving {"total": 0, "rows": []};
    // otherwise the bracket goes on a line after the last row.
    if (json)
        chunk += first ? "]}\n" : "\n]}\n";
    return chunk;
}

} // namespace

int RunFindAnywhere(const TAnywhereArguments &arguments, FILE *out, FILE *err)
{
    partindex::TIndexBuildRequest request;
    request.CatalogFile = arguments.CatalogFile;
    request.IndexFile = arguments.IndexFile.empty()
        ? partindex::SearchIndexFileFor(partindex::SearchIndexCacheFolder(), arguments.CatalogFile)
        : lookup::AbsolutePath(arguments.IndexFile);
    // Hands the exit code back, so that a caller can report and return in one statement.
    const auto fail = [&](const std::string &message, int code) {
        Write(err, "dravok-find: " + message + '\n');
        return code;
    };
    // At most one rebuild: an index that reads as damaged only once queried is built again.
    for (int attempt = 0;; ++attempt) {
        partindex::TIndexStatus status = partindex::PrepareSearchIndex(request, false);
        if (partindex::IndexNeedsBuild(status.State)) {
            if (!arguments.Build)
                return fail(status.Message + " (" + request.IndexFile
                                + "); run without --no-build to build it",
                            2);
            Write(err, "dravok-find: " + status.Message + ": building " + request.IndexFile + "\n");
            const auto start = std::chrono::steady_clock::now();
            const partindex::TIndexBuildOutcome built = partindex::BuildSearchIndex(request);
            // The build's own status replaces the earlier one, so a failed build is reported by
            // the readiness check below with its own message.
            status = built.Status;
            if (status.State == partindex::TIndexState::Ready) {
                const double seconds
                    = std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                          .count();
                char line[128];
                std::snprintf(line, sizeof line,
                              "dravok-find: search index built: %lld parts in %.1f s\n",
                              static_cast<long long>(built.Parts), seconds);
                Write(err, line);
            }
        }
        if (status.State != partindex::TIndexState::Ready)
            return fail(status.Message.empty() ? partindex::IndexStateText(status.State)
                                               : status.Message,
                        1);
        const std::unique_ptr<partindex::TSearchIndex> index = partindex::TSearchIndex::Open(
            nullptr, request.IndexFile, request.CatalogFile, status);
        if (!index) {
            // Opening can change the status. If it now asks for a build, the first round starts
            // over, and the check at the top decides again whether building is allowed.
            if (attempt == 0 && partindex::IndexNeedsBuild(status.State))
                continue;
            return fail(status.Message, 1);
        }
        try {
            const partindex::TAnywhereResult result
                = index->FindAnywhere(arguments.Text, arguments.LanguagePrefix, arguments.Limit);
            // Written once the look-up is complete: a failure leaves no half result.
            Write(out, FormatRows(result, arguments.Json));
            std::fflush(out);
            // JSON already carries the total, so only TSV needs this notice: with 50 rows out of a
            // total of 1200 it reports "50 of 1200 matching parts shown".
            if (!arguments.Json && result.Total > int64_t(result.Rows.size()))
                Write(err,
                      "dravok-find: " + std::to_string(result.Rows.size()) + " of "
                          + std::to_string(result.Total) + " matching parts shown\n");
            return 0;
        } catch (const lookup::TLookupError &e) {
            // A query error is retried only in the first round and only when building is allowed,
            // so a rebuilt index that fails again ends the loop with 1.
            if (attempt > 0 || !arguments.Build)
                return fail(std::string("the search index cannot be read: ") + e.what(), 1);
            // Damaged inside: the next round rebuilds it.
            if (std::remove(request.IndexFile.c_str()) != 0)
                return fail(std::string("the search index cannot be read: ") + e.what(), 1);
        }
    }
}
