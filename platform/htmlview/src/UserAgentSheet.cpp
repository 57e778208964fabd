/*
 * Supplies the default look of every element as one constant CSS text. PaintTest hands it to
 * litehtml as the master style sheet, beneath whatever styles a page brings itself. The function
 * holds no state and returns a string literal, so the pointer stays valid for the whole run and
 * the caller must not free it.
 */
#include "UserAgentSheet.h"

namespace htmlview {

// Sizes in em and pt, so that the zoom's default font scales everything.
const char* UserAgentSheet() {
  // Margins in em follow the element's own font size: h1 at 1.6em with a 0.5em margin gets 0.8
  // times its parent's font size above and below. Nested sizes multiply, so small inside small is
  // 0.85 * 0.85, about 0.72. Cells are centred vertically through a chain: td inherits from tr, tr
  // from its row group, and only the groups say middle. The third list level gets squares because
  // "ul ul ul" is more specific than "ul ul", not because it comes later.
  return R"css(
html { display: block; background-color: #ffffff; color: #000000; }
head, style, script, title, meta, link, base, noscript, template { display: none; }
body { display: block; margin: 0.4em; line-height: 1.2; }
div, p, blockquote, address, center, form, fieldset, figure, figcaption, article, section, header, footer, nav,
aside, main, hgroup, dl, dt, dd, pre, ul, ol, menu, dir, h1, h2, h3, h4, h5, h6, hr, legend, details, summary { display: block; }
p, blockquote, dl, pre, figure { margin-top: 0.6em; margin-bottom: 0.6em; }
blockquote, figure { margin-left: 1.5em; margin-right: 1.5em; }
dd { margin-left: 1.5em; }
center { text-align: center; }
h1 { font-size: 1.6em; font-weight: bold; margin: 0.5em 0; }
h2 { font-size: 1.35em; font-weight: bold; margin: 0.5em 0; }
h3 { font-size: 1.15em; font-weight: bold; margin: 0.5em 0; }
h4 { font-size: 1em; font-weight: bold; margin: 0.5em 0; }
h5 { font-size: 0.9em; font-weight: bold; margin: 0.5em 0; }
h6 { font-size: 0.8em; font-weight: bold; margin: 0.5em 0; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: 0.85em; }
big { font-size: 1.2em; }
sub { vertical-align: sub; font-size: 0.8em; }
sup { vertical-align: super; font-size: 0.8em; }
code, kbd, samp, tt, pre { font-family: monospace; }
pre { white-space: pre; }
a:link, a { color: #0000ee; text-decoration: underline; }
hr { border-top: 1px solid #a0a0a0; margin: 0.5em 0; height: 0; }
ul, ol, menu, dir { margin-top: 0.5em; margin-bottom: 0.5em; padding-left: 1.8em; }
ul, menu, dir { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul { list-style-type: circle; }
ul ul ul { list-style-type: square; }
li { display: list-item; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
img { display: inline-block; }
br { display: block; }
input, select, textarea, button { display: inline-block; }
)css";
}

}  // namespace htmlview
