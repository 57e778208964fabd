/*
 * Feeds small RSS texts through a channel update and checks what becomes of the img sources in
 * item descriptions. A test writes its feed into the channel folder, runs Update on a fresh
 * CRSSXML and then compares two results: the description read back from the article file and the
 * entries left in the parser's imageJobs. SplitJob cuts an entry into its fields, and
 * WithPlaceholders swaps the generated local names for numbers, so the expected descriptions can
 * be written out as plain text.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "FeedTestSupport.h"

using namespace feedtest;

namespace {

// One entry of imageJobs, its fields in the order in which they stand between the bars: item link,
// page file name, picture address, local file name.
struct Job {
  std::string link, page, address, local;
};

// Cuts at each bar and keeps empty fields, so "a||c|d" still gives four parts. A bar left raw
// inside a field would raise the count and fail the check below.
Job SplitJob(const CString& entry) {
  std::string s = Narrow(entry);
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t bar; (bar = s.find('|', start)) != std::string::npos; start = bar + 1) parts.push_back(s.substr(start, bar - start));
  parts.push_back(s.substr(start));
  EXPECT_EQ(parts.size(), 4u) << s;
  // EXPECT_EQ doesn't stop the test, so a wrong count still gets here; the resize keeps the four
  // reads below in range.
  parts.resize(4);
  return {parts[0], parts[1], parts[2], parts[3]};
}

// The description with each job's local name replaced by "{1}", "{2}", ... in job order.
std::string WithPlaceholders(std::string text, const std::vector<Job>& jobs) {
  for (size_t i = 0; i < jobs.size(); ++i) {
    // Replaces each occurrence, so a picture used twice shows up as "{1}" twice. An empty name is
    // skipped because find would match it at position 0 for ever.
    for (size_t at; !jobs[i].local.empty() && (at = text.find(jobs[i].local)) != std::string::npos;)
      text.replace(at, jobs[i].local.size(), "{" + std::to_string(i + 1) + "}");
  }
  return text;
}

class FeedPictures : public ChannelTest {
protected:
  // Stores one item with the description and returns its stored text and the picture jobs.
  std::string Rewrite(const std::string& description, std::vector<Job>& jobs,
                      const std::string& channelLink = "https://feed.example.com/") {
    // Cases of one test share the item link, and an item that is already stored queues no
    // pictures. Without the old article file gone, the next case would see a known item.
    std::filesystem::remove(BinFile());
    PutFeed(RssFeed({"<title>Pictures</title><link>http://pics.example.com/item</link><description><![CDATA[" +
                     description + "]]></description>"},
                    channelLink));
    CRSSXML parser(nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(Update(parser), UpdateChannelDone);
    auto articles = Articles();
    EXPECT_EQ(articles.size(), 1u);
    // The size check above has already recorded the failure; returning here keeps articles[0] from
    // being read out of range.
    if (articles.empty()) return std::string();
    jobs.clear();
    for (const CString& entry : parser.imageJobs) jobs.push_back(SplitJob(entry));
    for (const Job& job : jobs) {
      EXPECT_EQ(job.link, "http://pics.example.com/item");
      // The job has to carry the page file name stored with the article, as this ties a picture to
      // the page that shows it.
      EXPECT_EQ(job.page, Narrow(articles[0].pageFileName));
    }
    // Undoes the generated names only after the jobs are split, since the numbers come from the
    // position in the job list.
    return WithPlaceholders(Narrow(articles[0].description), jobs);
  }
};

}  // namespace

// In the expected text "{1}" also takes the place of the quotes around the address. The item link
// is http and the default channel link https, so the "//cdn.example.com" case shows that the
// scheme comes from the channel link and not from the item.
TEST_F(FeedPictures, SourcesAreRewrittenToLocalNamesByTheRules) {
  struct Case {
    const char* description;
    const char* stored;
    std::vector<std::pair<std::string, std::string>> jobs;  // address, extension
  } cases[] = {
      {"<img src=\"http://p.example.com/a.jpg\" alt=\"a\">", "<img src={1} alt=\"a\">",
       {{"http://p.example.com/a.jpg", ".jpg"}}},
      {"<img src='https://p.example.com/b.PNG?x=1'>", "<img src={1}>", {{"https://p.example.com/b.PNG?x=1", ".png"}}},
      {"<img src=http://p.example.com/c.gif>", "<img src={1}>", {{"http://p.example.com/c.gif", ".gif"}}},
      // The source ends at the nearest blank: an earlier attribute with blanks changes nothing.
      {"<img alt=\"a b\" src=\"http://p.example.com/f.jpg\" />", "<img alt=\"a b\" src={1} />",
       {{"http://p.example.com/f.jpg", ".jpg"}}},
      {"<IMG\nSRC=\"http://p.example.com/UP.JPG\"\nalt=x>", "<IMG\nSRC={1}\nalt=x>", {{"http://p.example.com/UP.JPG", ".jpg"}}},
      // "//host" takes the feed's scheme.
      {"<img src=\"//cdn.example.com/d.jpeg\">", "<img src={1}>", {{"https://cdn.example.com/d.jpeg", ".jpeg"}}},
      {"<img src=\"http://p.example.com/g.jpg?w=1&amp;h=2\">", "<img src={1}>",
       {{"http://p.example.com/g.jpg?w=1&h=2", ".jpg"}}},
      // Unusable or own extensions become ".img" and the scan goes on.
      {"<img src=\"http://p.example.com/e.html\"><img src=\"http://host.example.com\">"
       "<img src=\"http://p.example.com/long.jpegxl\"><img src=\"http://p.example.com/ok.gif\">",
       "<img src={1}><img src={2}><img src={3}><img src={4}>",
       {{"http://p.example.com/e.html", ".img"},
        {"http://host.example.com", ".img"},
        {"http://p.example.com/long.jpegxl", ".img"},
        {"http://p.example.com/ok.gif", ".gif"}}},
      // Not fetched, so the address stays.
      {"<img src=\"\"><img src=\"data:image/png;base64,AAAA\"><img src=\"/local/rel.png\">"
       "<img src=\"ftp://p.example.com/x.png\"><img src=\"http://ad.doubleclick.net/x.gif\">",
       "<img src=\"\"><img src=\"data:image/png;base64,AAAA\"><img src=\"/local/rel.png\">"
       "<img src=\"ftp://p.example.com/x.png\"><img src=\"http://ad.doubleclick.net/x.gif\">",
       {}},
      // Only the source itself is replaced, not the same text elsewhere.
      {"<a href=\"http://p.example.com/a.jpg\">http://p.example.com/a.jpg</a> <img src=\"http://p.example.com/a.jpg\">",
       "<a href=\"http://p.example.com/a.jpg\">http://p.example.com/a.jpg</a> <img src={1}>",
       {{"http://p.example.com/a.jpg", ".jpg"}}},
      // One picture twice: one job, one local name.
      {"<img src=\"http://p.example.com/s.jpg\"><p><img src='http://p.example.com/s.jpg'>",
       "<img src={1}><p><img src={1}>", {{"http://p.example.com/s.jpg", ".jpg"}}},
      // Other tags and attributes are not pictures.
      {"<iframe src=\"http://p.example.com/v.jpg\"></iframe><img data-src=\"http://p.example.com/lazy.jpg\" "
       "src=\"http://p.example.com/real.jpg\">",
       "<iframe src=\"http://p.example.com/v.jpg\"></iframe><img data-src=\"http://p.example.com/lazy.jpg\" src={1}>",
       {{"http://p.example.com/real.jpg", ".jpg"}}},
      // An unterminated tag at the end is left as it is.
      {"<img src=\"http://p.example.com/cut.jpg", "<img src=\"http://p.example.com/cut.jpg", {}},
  };
  // Group 1 is the extension, a dot and one to four lower case letters or digits: ".jpeg" just
  // fits, while ".jpegxl" is too long and is expected as ".img". The digits before it are
  // generated, so only their least number is checked.
  const std::regex localName("Ch100-[0-9]{8,}-[0-9]{3,}(\\.[a-z0-9]{1,4})");
  for (const Case& c : cases) {
    std::vector<Job> jobs;
    EXPECT_EQ(Rewrite(c.description, jobs), c.stored) << c.description;
    // Has to be an ASSERT, as the loop below indexes c.jobs by the positions in jobs. A mismatch
    // ends the whole test, and the cases after it don't run.
    ASSERT_EQ(jobs.size(), c.jobs.size()) << c.description;
    for (size_t i = 0; i < jobs.size(); ++i) {
      EXPECT_EQ(jobs[i].address, c.jobs[i].first) << c.description;
      std::smatch m;
      ASSERT_TRUE(std::regex_match(jobs[i].local, m, localName)) << jobs[i].local;
      EXPECT_EQ(m[1].str(), c.jobs[i].second) << c.description;
    }
  }
}

// Three img tags give two jobs. The job for the shared picture keeps the link of item One, which
// queued it first, and the description of item Two must use that same local name.
TEST_F(FeedPictures, APictureQueuedByAnEarlierItemIsNotQueuedAgain) {
  PutFeed(RssFeed({"<title>One</title><link>http://pics.example.com/1</link><description><![CDATA["
                   "<img src=\"http://p.example.com/shared.png\">]]></description>",
                   "<title>Two</title><link>http://pics.example.com/2</link><description><![CDATA["
                   "<img src=\"http://p.example.com/shared.png\"><img src=\"http://p.example.com/own.png\">]]>"
                   "</description>"}));
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(Update(parser), UpdateChannelDone);
  ASSERT_EQ(parser.imageJobs.size(), 2u);
  Job shared = SplitJob(parser.imageJobs[0]);
  Job own = SplitJob(parser.imageJobs[1]);
  EXPECT_EQ(shared.link, "http://pics.example.com/1");
  EXPECT_EQ(own.link, "http://pics.example.com/2");
  // The article is found by its title, so the test doesn't depend on the order in which the file
  // returns the articles.
  for (const ArticleRecord& a : Articles()) {
    if (Narrow(a.title) == "Two") {
      EXPECT_EQ(Narrow(a.description), "<img src=" + shared.local + "><img src=" + own.local + ">");
    }
  }
}

// A job holds three separating bars. With the bar of the link and that of the address left raw it
// would split into six parts, so both must arrive as "%7C".
TEST_F(FeedPictures, FieldSeparatorsInsideLinksAndSourcesAreEncoded) {
  PutFeed(RssFeed({"<title>Bars</title><link>http://pics.example.com/a|b</link><description><![CDATA["
                   "<img src=\"http://p.example.com/x|y.jpg\">]]></description>"}));
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(Update(parser), UpdateChannelDone);
  ASSERT_EQ(parser.imageJobs.size(), 1u);
  Job job = SplitJob(parser.imageJobs[0]);
  EXPECT_EQ(job.link, "http://pics.example.com/a%7Cb");
  EXPECT_EQ(job.address, "http://p.example.com/x%7Cy.jpg");
}

// The setting has to be written before the update runs. It needs no reset here, because the
// fixture clears the settings before and after each test.
TEST_F(FeedPictures, DownloadImageOffKeepsRemoteAddressesAndQueuesNothing) {
  SetSetting(u"DownloadImage", 0);
  std::vector<Job> jobs;
  EXPECT_EQ(Rewrite("<img src=\"http://p.example.com/a.jpg\">", jobs), "<img src=\"http://p.example.com/a.jpg\">");
  EXPECT_TRUE(jobs.empty());
}

// Rewrite leaves the feed and the article file in place, so the second parser reads the same feed
// against an item that is already stored. The update still reports success but must queue nothing.
TEST_F(FeedPictures, KnownItemsQueueNoPictures) {
  std::vector<Job> jobs;
  Rewrite("<img src=\"http://p.example.com/a.jpg\">", jobs);
  ASSERT_EQ(jobs.size(), 1u);
  CRSSXML again(nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(Update(again), UpdateChannelDone);
  EXPECT_TRUE(again.imageJobs.empty());
}
