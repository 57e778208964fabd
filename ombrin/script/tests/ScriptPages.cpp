/*
 * Prepares what the script tests work on: a temporary folder with pages in several encodings, and
 * an nginx process that serves them on loopback. The one shared object makes its folders when
 * first asked for, but writes the pages and starts the server only in Start, so tests that need
 * just files run without nginx. Start tries once and keeps the outcome for later callers. The byte
 * helpers read and write files without any text conversion.
 */
#include "ScriptPages.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CodePage.h"

// A missing file reads as an empty string, the same as an empty one; use Exists to tell them
// apart.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

namespace {

// Writes no byte order mark; the caller puts it in front. U+0436 becomes 04 36 in big-endian order
// and 36 04 in little-endian.
std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string out;
  for (char16_t c : text) {
    const char hi = char(c >> 8), lo = char(c & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

std::string Encoded(const char* charset, const std::string& utf8) {
  std::string out;
  tarvel::ConvertFromUtf8(charset, utf8, out);
  return out;
}

}  // namespace

ScriptPages& ScriptPages::Get() {
  static ScriptPages pages;
  return pages;
}

ScriptPages::ScriptPages() {
  std::filesystem::create_directories(m_folder + "/config");
  std::filesystem::create_directories(m_folder + "/www");
  std::filesystem::create_directories(m_folder + "/out");
  // Set in the constructor, so the registry is already redirected for tests that never call Start.
  setenv("TARVEL_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
}

// Runs before the members are destroyed, so nginx ends while its folder still exists.
ScriptPages::~ScriptPages() {
  m_nginx.Stop();
}

// The port is 0 until Start has chosen one, so an address made earlier leads nowhere.
std::u16string ScriptPages::Url(const std::string& page) const {
  return tarvel::Utf8ToWide("http://127.0.0.1:" + std::to_string(m_port) + "/" + page);
}

std::u16string ScriptPages::Phone(const std::string& name) const { return tarvel::Utf8ToWide(Linux(name)); }

bool ScriptPages::Start() {
  if (m_tried) {
    return m_up;
  }
  // Set before the work begins, so that a failure is remembered too: later tests get the same
  // error at once and do not wait again.
  m_tried = true;
  const std::string program = PeerProcess::Find("nginx");
  if (program.empty()) {
    m_error = "nginx is not installed";
    return false;
  }
  const std::string www = m_folder + "/www";
  // The script holds a div of class "body" inside a string. A search for that class must find only
  // the real element further down.
  WriteBytes(www + "/article.html",
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>T</title>"
             "<script>var x = \"<div class='body'>\";</script></head><body><div class=\"nav\">menu</div>"
             "<div class=\"body\"><p>Gr\xC3\xB6\xC3\x9F" "e \xE2\x98\x83 \xF0\x9F\x98\x80</p><p>second</p></div>"
             "</body></html>");
  WriteBytes(www + "/cp1251.html", Encoded("CP1251", "<html><body><p>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"
                                                     "</p></body></html>"));
  WriteBytes(www + "/asmo708.html", Encoded("ASMO-708", "<p>\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7</p>"));
  WriteBytes(www + "/bom8.html", "\xEF\xBB\xBF<p>\xC3\xA9</p>");
  WriteBytes(www + "/bom16le.html", "\xFF\xFE" + Utf16(u"<p>\u0436</p>", false));
  WriteBytes(www + "/bom16be.html", "\xFE\xFF" + Utf16(u"<p>\u0436</p>", true));
  // 34,603,008 bytes, made to exceed the limit on a download's size.
  WriteBytes(www + "/big.html", std::string(33u * 1024 * 1024, 'a'));
  m_port = PeerProcess::FreePort();
  const std::string base = m_folder + "/nginx";
  std::filesystem::create_directories(base + "/temp");
  std::ostringstream config;
  // With daemon and master process off, nginx stays a single foreground process, the very one that
  // m_nginx started and can stop. The pid, log and temporary paths all lie in the test folder, so
  // no system directory has to be writable.
  config << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << base << "/nginx.pid;\nerror_log " << base << "/error.log;\n"
         << "events { worker_connections 64; }\n"
         << "http {\n  access_log off;\n"
         << "  client_body_temp_path " << base << "/temp/body;\n  proxy_temp_path " << base << "/temp/proxy;\n"
         << "  fastcgi_temp_path " << base << "/temp/fastcgi;\n  uwsgi_temp_path " << base << "/temp/uwsgi;\n"
         << "  scgi_temp_path " << base << "/temp/scgi;\n"
         << "  types { text/html html; }\n  default_type application/octet-stream;\n"
         << "  root " << www << ";\n"
         << "  server {\n    listen 127.0.0.1:" << m_port << ";\n  }\n"
         << "}\n";
  WriteBytes(base + "/nginx.conf", config.str());
  if (!m_nginx.Start({program, "-p", base, "-c", base + "/nginx.conf"}, base + "/output.log") ||
      !PeerProcess::WaitForPort(m_port, 5000)) {
    // The logs are read for the message because the folder and its files are gone after the tests.
    m_error = "nginx did not listen: " + ReadBytes(base + "/error.log") + ReadBytes(base + "/output.log");
    m_nginx.Stop();
    return false;
  }
  m_up = true;
  return true;
}
