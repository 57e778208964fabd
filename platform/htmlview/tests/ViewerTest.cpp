/*
 * Feeds the viewer a page in two pieces and checks the size it lays out to, then that clearing it
 * leaves no height.
 */
#include "ViewerTestSupport.h"

using namespace viewertest;

namespace {

TEST_F(ViewerTest, PageInPiecesLaysOutAndAnswersItsSize) {
  HWND viewer = Viewer(RECT{0, 0, 240, 300});
  ASSERT_NE(viewer, nullptr);
  SendMessage(viewer, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
  // Neither piece is complete markup: the paragraph opens in this one and closes in the next.
  SendMessage(viewer, DTM_ADDTEXTW, 0, reinterpret_cast<LPARAM>(u"<html><body><p>Hello "));
  SendMessage(viewer, DTM_ADDTEXTW, 0, reinterpret_cast<LPARAM>(u"world</p></body></html>"));
  SendMessage(viewer, DTM_ENDOFSOURCE, 0, 0);
  LRESULT width = SendMessage(viewer, DTM_LAYOUTWIDTH, 0, 0);
  LRESULT height = SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0);
  EXPECT_GT(width, 0);
  EXPECT_LE(width, 240);
  EXPECT_GT(height, 8);
  EXPECT_LT(height, 100);
  SendMessage(viewer, DTM_CLEAR, 0, 0);
  EXPECT_EQ(SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0), 0);
}

}  // namespace
