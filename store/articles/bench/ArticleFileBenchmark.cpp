// Times the article file's main operations on a 500-article file and prints each against a plain file baseline.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ArticleRecord.h"
#include "CRSSBinFile.h"
#include "TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

// The median of many runs after one warm-up run, so that a busy machine moves the figures little.
double MedianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
  std::vector<double> times;
  prepare();
  work();
  for (int i = 0; i < runs; ++i) {
    // Outside the timed part, so rebuilding the input for a run costs the figure nothing.
    prepare();
    auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // The upper middle of the sorted times: 15 runs give index 7. At least one run is needed, as an
  // empty list has no element to return.
  return times[times.size() / 2];
}

// Runs of the baseline and of the operation alternate, so that both meet the same load of the machine; the
// medians of each.
void PairedMedianMs(int runs, const std::function<void()>& baseline, const std::function<void()>& work,
                    double& baselineMs, double& workMs) {
  std::vector<double> base, times;
  baseline();
  work();
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    baseline();
    // One reading ends the baseline and starts the operation, so nothing falls between the two
    // spans.
    auto middle = Clock::now();
    work();
    auto end = Clock::now();
    base.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
    times.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
  }
  std::sort(base.begin(), base.end());
  std::sort(times.begin(), times.end());
  baselineMs = base[base.size() / 2];
  workMs = times[times.size() / 2];
}

// The read baseline: the size from fstat, then one buffer filled directly. A file that can't be
// opened gives an empty result.
std::vector<char> PlainRead(const std::string& path) {
  std::vector<char> data;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return data;
  struct stat info {};
  fstat(fd, &info);
  data.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < data.size()) {
    ssize_t got = read(fd, data.data() + done, data.size() - done);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  close(fd);
  return data;
}

void PlainCopy(const std::string& from, const std::string& to) {
  std::vector<char> data = PlainRead(from);
  int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (write(fd, data.data(), data.size()) < 0) perror("write");
  // The flush is part of the baseline, so the copy's time includes getting the data to storage and
  // not just into the system's cache.
  fsync(fd);
  close(fd);
}

// Turns a native path into the form CRSSBinFile takes: "/tmp/a" becomes "\tmp\a". Each byte
// becomes one character, so only ASCII paths keep their meaning.
CString Phone(const std::string& path) {
  CString out;
  for (char c : path) out += c == '/' ? u'\\' : static_cast<WCHAR>(static_cast<unsigned char>(c));
  return out;
}

void BuildFile(const CString& path, const std::string& nativePath, int articles, int deletedEvery) {
  // SaveBufToFile appends, so without the removal each prepared run would add its articles to
  // those of the run before.
  std::filesystem::remove(nativePath);
  CRSSBinFile file(1);
  file.Open(path, 0, 0);
  CString text(u'x', 1500);
  for (int i = 0; i < articles; ++i) {
    CString link, date, page;
    link.Format(u"http://news.example/article/%d?from=feed", i);
    // Dates rise with i for the sizes used here: 25 gives 2024-01-02 01:25:00 and 599 gives
    // 2024-01-25 23:59:00. The purge therefore finds the lowest numbers to be the oldest articles.
    date.Format(u"2024-%02d-%02d %02d:%02d:00", 1 + i / 600 % 12, 1 + i / 24 % 28, i % 24, i % 60);
    page.Format(u"Ch101-17000000-%03d.htm", i);
    // deletedEvery 5 marks articles 0, 5, 10 and so on as deleted, 100 of 500. Zero marks none and
    // is tested first, which also avoids a division by zero.
    file.AddPendingItem(u"A headline of ordinary length for an article", link, u"", date, 0,
                        deletedEvery && i % deletedEvery == 0 ? ArticleTypeDeleted : 0,
                        CString(u"<p>") + text + u"<img src=\"pic.jpg\"></p>", page);
  }
  file.SaveBufToFile();
}

// The target is only printed beside the ratio; missing it does not fail the run.
void Report(const char* what, double ms, const char* baseline, double baseMs, double target) {
  std::printf("%-34s %9.3f ms   %-18s %9.3f ms   ratio %5.2f (target %.0fx)\n", what, ms, baseline, baseMs,
              baseMs > 0 ? ms / baseMs : 0.0, target);
}

}  // namespace

int main() {
  TempFolder temp("tarvel-article-bench");
  std::string folder = temp.Path();
  setenv("TARVEL_CONFIG_HOME", folder.c_str(), 1);
  std::string native = folder + "/Ch101.bin";
  std::string copy = folder + "/copy.bin";
  CString path = Phone(native);
  // One processor for the whole run: a move to another one would start a timing with cold caches.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof(one), &one);
  // Odd, like the other run counts below, so the median is the time of a real run.
  const int runs = 15;
  const int quickRuns = 201;  // for the operations that take well under a millisecond

  BuildFile(path, native, 500, 0);
  std::printf("article file: 500 articles, %zu bytes\n", PlainRead(native).size());

  double read = 0, walk = 0, load = 0;
  // Adds up the description lengths over all the walks, so that the walk has a result that is
  // used; the end of main reports when it stayed zero.
  size_t walked = 0;
  PairedMedianMs(
      quickRuns, [&] { PlainRead(native); },
      [&] {
        CRSSBinFile file(1);
        file.Open(path, 0, 1);
        file.Reset();
        while (file.MoveNext()) walked += static_cast<size_t>(file.description.GetLength());
      },
      read, walk);
  Report("open with loading and walk", walk, "plain read", read, 2);
  // Measures the plain read again, so this ratio too rests on a baseline that alternated with its
  // own runs.
  PairedMedianMs(
      quickRuns, [&] { PlainRead(native); },
      [&] {
        CRSSBinFile file(1);
        file.Open(path, 0, 1);
      },
      read, load);
  Report("open with loading", load, "plain read", read, 2);

  // Taken once, from the file of 500 articles, and used as the baseline for both marking and
  // compaction.
  double plainCopy = MedianMs(runs, [] {}, [&] { PlainCopy(native, copy); });
  double markAll = MedianMs(
      runs, [&] { BuildFile(path, native, 500, 0); },
      [&] {
        CRSSBinFile file(1);
        file.Open(path, 0, 0);
        file.SetIntValueAll(u"ReadFlag", 2);
        // The rebuilt file has every ReadFlag at 0, so the first call changes all records to 2.
        // This one changes only records at 1, finds none, and so costs a pass without changes.
        file.SetIntValueAll(u"ReadFlag", 3);
      });
  Report("mark all read (2, then 3)", markAll, "plain copy", plainCopy, 3);

  // A feed that marks every stored article read: one call per link walks the file once per link.
  std::vector<CString> links;
  for (int i = 0; i < 500; ++i) {
    CString link;
    // Must match the link format in BuildFile, or the marking below would find no records.
    link.Format(u"http://news.example/article/%d?from=feed", i);
    links.push_back(link);
  }
  // Few runs, because each makes 1000 calls, and a call reads the loaded copy again after its
  // pass.
  double eachLink = MedianMs(
      3, [&] { BuildFile(path, native, 500, 0); },
      [&] {
        CRSSBinFile file(1);
        file.Open(path, 0, 1);
        for (const CString& link : links) {
          SetArticleReadFlag(file, link, ReadFlagRead);
          SetArticleReadFlag(file, link, ReadFlagReadFullText);
        }
      });
  double batch = MedianMs(
      runs, [&] { BuildFile(path, native, 500, 0); },
      [&] {
        CRSSBinFile file(1);
        file.Open(path, 0, 1);
        file.MarkLinksRead(links);
      });
  std::printf("%-34s %9.3f ms   %-18s %9.3f ms   %.0f times as fast\n", "mark 500 links read in one pass", batch,
              "two calls per link", eachLink, batch > 0 ? eachLink / batch : 0.0);

  // The file is rebuilt for each run, since a compacted one has nothing left to drop.
  double compact = MedianMs(
      runs, [&] { BuildFile(path, native, 500, 5); },
      [&] {
        CRSSBinFile file(1);
        // SaveToDisk returns 0 without a loaded copy, so the load is required here and is part of
        // the time.
        file.Open(path, 0, 1);
        file.SaveToDisk();
      });
  Report("compaction (100 of 500 deleted)", compact, "plain copy", plainCopy, 3);

  double purge = MedianMs(
      5,
      [&] {
        BuildFile(path, native, 600, 0);
        for (int i = 0; i < 600; ++i) {
          char name[64];
          // The same page names as in BuildFile. The files are empty but exist, so the purge has a
          // page to delete for each article; those deleted by the previous run are created again.
          std::snprintf(name, sizeof(name), "%s/Ch101-17000000-%03d.htm", folder.c_str(), i);
          close(open(name, O_WRONLY | O_CREAT, 0644));
        }
      },
      [&] {
        CRSSBinFile file(1);
        // Replaces the limit the constructor took from the settings. With 600 articles it leaves
        // exactly 100 to delete, the number the report divides by.
        file.ArticlesNumber = 500;
        // DeleteOldest needs the date index, which Open builds only when asked to.
        file.Open(path, 1, 1);
        file.DeleteOldest(0);
      });
  // The share per article also carries the open, the load and the index build, not the deletion
  // alone.
  std::printf("%-34s %9.3f ms   per deleted article %.3f ms\n", "purge 100 of 600 articles", purge, purge / 100);

  if (walked == 0) std::printf("the walk read nothing\n");
  return 0;
}
