#include "WebPeers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "PeerSupport.h"

const char kTestRealm[] = "Tarvel, Test";

WebPeers& WebPeers::Get() {
  static WebPeers peers;
  return peers;
}

WebPeers::WebPeers() {
  std::filesystem::create_directories(m_folder + "/www/basic");
  std::filesystem::create_directories(m_folder + "/www/digest");
  std::filesystem::create_directories(m_folder + "/www/dir");
  std::filesystem::create_directories(m_folder + "/www/folder-basic");
  std::filesystem::create_directories(m_folder + "/www/folder-digest");
  std::filesystem::create_directories(m_folder + "/nginx-temp");
  WriteFileBytes(m_folder + "/www/feed.xml", "<rss version=\"2.0\"><channel><title>T</title></channel></rss>\n");
  WriteFileBytes(m_folder + "/www/big.bin", std::string(256 * 1024, 'x'));
  WriteFileBytes(m_folder + "/www/basic/secret.txt", "basic body\n");
  WriteFileBytes(m_folder + "/www/digest/secret.txt", "digest body\n");
  WriteFileBytes(m_folder + "/www/folder-basic/index.txt", "basic folder\n");
  WriteFileBytes(m_folder + "/www/folder-digest/index.txt", "digest folder\n");
}

WebPeers::~WebPeers() {
  StopAll();
}

void WebPeers::StopAll() {
  m_nginx.Stop();
  m_lighttpd.Stop();
}

std::string WebPeers::Nginx(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_nginxPort) + path;
}

std::string WebPeers::Lighttpd(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_lighttpdPort) + path;
}

bool WebPeers::StartNginx() {
  if (m_nginx.Running()) return true;
  m_nginxPort = FreePort();
  m_nginxOtherPort = FreePort();
  while (m_nginxOtherPort == m_nginxPort) m_nginxOtherPort = FreePort();
  const std::string& d = m_folder;
  std::string other = "http://localhost:" + std::to_string(m_nginxOtherPort);
  std::string hops;
  for (int i = 1; i <= 6; ++i) {
    hops += "    location = /hop" + std::to_string(i) + " { return 302 " +
            (i == 1 ? std::string("/feed.xml") : "/hop" + std::to_string(i - 1)) + "; }\n";
  }
  std::ofstream(d + "/nginx.conf")
      << "daemon off;\nmaster_process off;\nerror_log " << d << "/nginx-error.log;\npid " << d << "/nginx.pid;\n"
      << "events { worker_connections 64; }\n"
      << "http {\n  access_log off;\n  absolute_redirect off;\n  etag on;\n"
      << "  default_type text/plain;\n  types { text/xml xml; }\n"
      << "  client_body_temp_path " << d << "/nginx-temp/body;\n  proxy_temp_path " << d << "/nginx-temp/proxy;\n"
      << "  fastcgi_temp_path " << d << "/nginx-temp/fcgi;\n  uwsgi_temp_path " << d << "/nginx-temp/uwsgi;\n"
      << "  scgi_temp_path " << d << "/nginx-temp/scgi;\n"
      << "  server {\n    listen 127.0.0.1:" << m_nginxPort << ";\n    root " << d << "/www;\n"
      << "    location = /r301 { return 301 /feed.xml; }\n"
      << "    location = /r302 { return 302 /feed.xml; }\n"
      << "    location = /r303 { return 303 /feed.xml; }\n"
      << "    location = /r307 { return 307 /feed.xml; }\n"
      << "    location = /dir/relative { return 302 ../feed.xml; }\n"
      << "    location = /absolute { return 302 http://127.0.0.1:" << m_nginxPort << "/feed.xml; }\n"
      << "    location = /other-host { return 302 " << other << "/echo-auth; }\n"
      << "    location = /same-host { return 302 /echo-auth; }\n"
      << "    location = /echo-auth { return 200 \"auth=[$http_authorization]\"; }\n"
      << "    location = /echo-method { return 200 \"$request_method [$http_content_length]\"; }\n"
      << "    location = /post-redirect { return 303 /echo-method; }\n"
      << hops
      << "    location = /r305 { return 305 \"use proxy\"; }\n"
      << "    location = /not-found { return 404 \"no such page\"; }\n"
      << "    location = /no-challenge { return 401 \"who are you\"; }\n"
      << "    location = /negotiate { add_header WWW-Authenticate 'Bearer realm=\"api\"' always; return 401; }\n"
      << "    location = /drop { return 444; }\n"
      << "  }\n"
      << "  server {\n    listen 127.0.0.1:" << m_nginxOtherPort << ";\n    root " << d << "/www;\n"
      << "    location = /echo-auth { return 200 \"auth=[$http_authorization]\"; }\n"
      << "  }\n}\n";
  return m_nginx.Start({"/usr/sbin/nginx", "-p", d, "-c", d + "/nginx.conf"}, {m_nginxPort, m_nginxOtherPort},
                       d + "/nginx-out.log");
}

bool WebPeers::StartLighttpd() {
  if (m_lighttpd.Running()) return true;
  m_lighttpdPort = FreePort();
  const std::string& d = m_folder;
  // htdigest lines: user:realm:MD5(user:realm:password); the backend serves Basic as well.
  std::string realm = kTestRealm;
  std::ofstream(d + "/htdigest") << "alice:" << realm << ":" << Md5Hex("alice:" + realm + ":wonder land") << "\n";
  std::ofstream(d + "/lighttpd.conf")
      << "server.document-root = \"" << d << "/www\"\n"
      << "server.port = " << m_lighttpdPort << "\nserver.bind = \"127.0.0.1\"\n"
      << "server.errorlog = \"" << d << "/lighttpd-error.log\"\n"
      << "server.modules = (\"mod_auth\", \"mod_authn_file\")\n"
      << "mimetype.assign = (\".txt\" => \"text/plain; charset=utf-8\")\n"
      << "index-file.names = (\"index.txt\")\n"
      << "auth.backend = \"htdigest\"\nauth.backend.htdigest.userfile = \"" << d << "/htdigest\"\n"
      << "auth.require = ( \"/basic/\" => (\"method\" => \"basic\", \"realm\" => \"" << realm
      << "\", \"require\" => \"valid-user\"),\n"
      << "  \"/digest/\" => (\"method\" => \"digest\", \"realm\" => \"" << realm
      << "\", \"algorithm\" => \"MD5\", \"require\" => \"valid-user\"),\n"
      // Folders protected with their names as written without the trailing slash: the answer comes before the
      // redirect to the folder.
      << "  \"/folder-basic\" => (\"method\" => \"basic\", \"realm\" => \"" << realm
      << "\", \"require\" => \"valid-user\"),\n"
      << "  \"/folder-digest\" => (\"method\" => \"digest\", \"realm\" => \"" << realm
      << "\", \"algorithm\" => \"MD5\", \"require\" => \"valid-user\") )\n";
  return m_lighttpd.Start({"/usr/sbin/lighttpd", "-D", "-f", d + "/lighttpd.conf"}, {m_lighttpdPort},
                          d + "/lighttpd-out.log");
}
