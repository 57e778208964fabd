/*
 * Two pieces of script text that go around a template's own script. The first defines the node
 * library, then opens the function ScriptEntry and leaves it unclosed; the second hands
 * article.body to SetArticleBody and closes that function. A template's statements are therefore
 * the middle of one function body and can use the local variable article. Neither piece parses as
 * a complete script without the other.
 */
#include "ScriptPrelude.h"

// Ids and positions made by nodeOf are strings, because they come from split; only the root keeps
// the number -1. Document returns its root node, so new Document yields that Node and the url and
// body set on this are lost to the caller. Its search steps past each tag name: "!DOCTYPE" found
// at 0 continues at 0 + 8 + 1 = 9.
const char ScriptPrelude[] = R"js(// Script library of the site templates.
function Article() {
  this.url = undefined;
  this.body = undefined;
}

function Node() {
  this.id = -1;
  this.parentId = -1;
  this.startPos = -1;
  this.endPos = -1;
  this.body = undefined;
  this.nodeName = "";
  this.outerHTML = "";
  this.all = undefined;
}

(function () {
  // A node from its descriptor "id,parentId,NAME,start,end"; undefined for anything else.
  function nodeOf(descriptor) {
    var fields = String(descriptor).split(",");
    if (fields.length != 5) {
      return undefined;
    }
    var node = new Node();
    node.id = fields[0];
    node.parentId = fields[1];
    node.nodeName = fields[2];
    node.startPos = fields[3];
    node.endPos = fields[4];
    node.outerHTML = "{outerHTML," + fields[3] + "," + fields[4] + "}";
    return node;
  }
  Node.prototype.GetOuterHTML = function () { return GetHTML(this.outerHTML); };
  Node.prototype.GetParentNode = function () { return nodeOf(GetNodeElement(this.parentId, 0)); };
  Node.prototype.GetFirstChild = function () { return nodeOf(GetNodeElement(this.id, 1)); };
  Node.prototype.GetLastChild = function () { return nodeOf(GetNodeElement(this.id, 2)); };
  Node.prototype.GetPreviousSibling = function () { return nodeOf(GetNodeElement(this.id, 3)); };
  Node.prototype.GetNextSibling = function () { return nodeOf(GetNodeElement(this.id, 4)); };
  // Searches the whole node table, whichever node it is called on.
  Node.prototype.getElementsByAttr = function (tagname, attrname, attrvalue) {
    var entries = GetNodeElementsByAttr(tagname, attrname, attrvalue).split("|");
    var nodes = [];
    for (var i = 0; i < entries.length; ++i) {
      var node = nodeOf(entries[i]);
      if (node !== undefined) {
        nodes.push(node);
      }
    }
    return nodes;
  };
})();

// Downloads the page, builds the node table from its HTML element and stands for the document's root.
function Document(url, encoding) {
  this.url = url;
  this.encoding = encoding;
  this.body = URLDownload(url, encoding);
  var position = 0;
  for (;;) {
    var name = GetNodeName(position);
    if (name == "<END>" || name == "") {
      break;
    }
    if (name == "HTML") {
      GetNodeTree("HTML", position);
      break;
    }
    position = GetNodeStartPos(position) + name.length + 1;
  }
  var root = new Node();
  root.startPos = 0;
  root.endPos = -1;
  root.outerHTML = "{outerHTML,0,-1}";
  return root;
}

function ScriptEntry() {
  var article = new Article();
  article.url = GetArticleUrl("ECMAScript");
  // ----------------------------------------------------------------------------------------------------------
  // The template's script begins here.
  // ----------------------------------------------------------------------------------------------------------
)js";

// Reached only when the template's statements run to their end: a return or a thrown error in the
// template skips SetArticleBody.
const char ScriptEpilogue[] = R"js(
  // ----------------------------------------------------------------------------------------------------------
  // Template end here.
  // ----------------------------------------------------------------------------------------------------------
  SetArticleBody(article.body);
}
)js";
