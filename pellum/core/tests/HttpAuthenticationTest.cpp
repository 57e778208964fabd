/*
 * Checks the parsing of a challenge, the choice of qop and the building of Basic and Digest
 * answers as plain function calls, with no server involved.
 */
#include <gtest/gtest.h>

#include "HttpAuthentication.h"
#include "PeerSupport.h"

TEST(HttpAuthentication, ParsesQuotedAndBareParametersAndKeepsTheOthers) {
  AuthChallenge challenge;
  // ParseChallenge() leaves a parameter alone when the challenge does not name it, so an opaque
  // set earlier survives.
  challenge.opaque = u"kept";
  ASSERT_TRUE(ParseChallenge(u"Digest realm=\"a, b\", nonce=n1, qop=\"auth,auth-int\", algorithm=MD5", challenge));
  EXPECT_EQ(Narrow(challenge.scheme), "Digest");
  EXPECT_EQ(Narrow(challenge.realm), "a, b");
  EXPECT_EQ(Narrow(challenge.nonce), "n1");
  EXPECT_EQ(Narrow(challenge.qop), "auth,auth-int");
  EXPECT_EQ(Narrow(challenge.algorithm), "MD5");
  EXPECT_EQ(Narrow(challenge.opaque), "kept");
  AuthChallenge broken;
  // A scheme without parameters, or a parameter without an equals sign, is refused.
  EXPECT_FALSE(ParseChallenge(u"Basic", broken));
  EXPECT_FALSE(ParseChallenge(u"Basic realm", broken));
}

TEST(HttpAuthentication, QopChoice) {
  // "x,AUTH-INT" comes back as auth-int in lower case; with no known name, as in "x,y", the last
  // one is taken.
  const struct {
    const char16_t* offered;
    const char* chosen;
  } cases[] = {{u"", ""}, {u"auth", "auth"}, {u"x,AUTH-INT", "auth-int"}, {u"auth-int,auth", "auth-int"},
               {u"x,y", "y"}};
  for (const auto& c : cases) EXPECT_EQ(Narrow(ChooseQop(c.offered)), c.chosen) << Narrow(c.offered);
}

TEST(HttpAuthentication, BasicAndTheDigestOfTheRfcExample) {
  EXPECT_EQ(Narrow(BasicAuthorization(u"Aladdin", u"open sesame")), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  AuthChallenge challenge;
  ASSERT_TRUE(ParseChallenge(u"Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                             u"nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"",
                             challenge));
  // A fixed cnonce makes the response repeatable, so the whole header can be compared, including
  // the order and quoting of its fields.
  CString answer = DigestAuthorization(challenge, 1, u"0a4f113b", u"GET", u"/dir/index.html", CString(), u"Mufasa",
                                       u"Circle Of Life");
  EXPECT_EQ(Narrow(answer),
            "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
            "uri=\"/dir/index.html\", response=\"6629fae49393a05397450978507c4ef1\", "
            "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", qop=auth, cnonce=\"0a4f113b\", nc=00000001");
}
