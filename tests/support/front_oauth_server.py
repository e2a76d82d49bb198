#!/usr/bin/env python3
"""The front server's OAuth side for tests: token and introspection endpoints on
oauthlib (RFC 6749 password and refresh-token grants, client Basic authentication),
with expiry and revocation on command. Two grants of the client's own take the
password road: "password_encrypt" (the password's MD5 in lower-case hex) and
"sms_code" (the user is a phone number, the password its check code).

    front_oauth_server.py CONFIG.json PORT

CONFIG.json: {"clients": {"id": "secret"}, "users": {"name": "password"},
              "codes": {"phone": "code"}, "blocked": ["name"],
              "token_length": 1200, "expires_in": 3600}
A blocked user is refused with error_description "invalid_user_status".
Routes: POST /oauth/token, POST /oauth/introspect (client Basic authentication);
POST /admin/revoke-access, /admin/revoke-refresh, /admin/expire, /admin/deny,
/admin/silent, /admin/slow (body ms=N, 500 without), /admin/normal; GET /admin/stats (JSON counters).
"""
import base64
import hashlib
import json
import os
import secrets
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote

os.environ["OAUTHLIB_INSECURE_TRANSPORT"] = "1"  # loopback plain HTTP in tests only
from oauthlib.oauth2 import LegacyApplicationServer, RequestValidator  # noqa: E402

LOCK = threading.Lock()
STATE = {
    "access": {},        # token -> {"user", "expires_at", "active"}
    "refresh": {},       # token -> {"user", "active"}
    "token_requests": 0,
    "grants": {},        # grant type -> count of requests
    "issued": 0,
    "deny": False,       # introspection calls every token inactive
    "silent": False,     # the token endpoint closes without a reply
    "delay_ms": 0,       # the token endpoint waits this long before it answers
}


OWN_GRANTS = ("password_encrypt", "sms_code")
REQUEST = threading.local()  # the grant type the client sent, for validate_user


class Client:
    def __init__(self, client_id):
        self.client_id = client_id


class Validator(RequestValidator):
    def __init__(self, config):
        self.clients = config.get("clients", {})
        self.users = config.get("users", {})
        self.codes = config.get("codes", {})

    def client_authentication_required(self, request, *args, **kwargs):
        return True

    def authenticate_client(self, request, *args, **kwargs):
        header = request.headers.get("Authorization", "")
        if not header.lower().startswith("basic "):
            return False
        try:
            decoded = base64.b64decode(header[6:].strip(), validate=True).decode("utf-8")
        except Exception:
            return False
        client_id, _, secret = decoded.partition(":")
        client_id, secret = unquote(client_id), unquote(secret)
        if self.clients.get(client_id) != secret:
            return False
        request.client = Client(client_id)
        request.client_id = client_id
        return True

    def authenticate_client_id(self, client_id, request, *args, **kwargs):
        return False

    def validate_grant_type(self, client_id, grant_type, client, request, *args, **kwargs):
        return grant_type in ("password", "refresh_token")

    def validate_user(self, username, password, client, request, *args, **kwargs):
        grant = getattr(REQUEST, "grant", "password")
        if grant == "sms_code":
            accepted = username in self.codes and self.codes[username] == password
        elif grant == "password_encrypt":
            stored = self.users.get(username)
            accepted = stored is not None and hashlib.md5(stored.encode("utf-8")).hexdigest() == password.lower()
        else:
            accepted = username in self.users and self.users[username] == password
        if accepted:
            request.user = username
            return True
        return False

    def get_default_scopes(self, client_id, request, *args, **kwargs):
        return ["all"]

    def validate_scopes(self, client_id, scopes, client, request, *args, **kwargs):
        return True

    def get_original_scopes(self, refresh_token, request, *args, **kwargs):
        return ["all"]

    def is_within_original_scope(self, request_scopes, refresh_token, request, *args, **kwargs):
        return True

    def validate_refresh_token(self, refresh_token, client, request, *args, **kwargs):
        with LOCK:
            entry = STATE["refresh"].get(refresh_token)
            if not entry or not entry["active"]:
                return False
            request.user = entry["user"]
            return True

    def rotate_refresh_token(self, request):
        return True

    def save_bearer_token(self, token, request, *args, **kwargs):
        with LOCK:
            old = getattr(request, "refresh_token", None)
            if old and old in STATE["refresh"]:
                STATE["refresh"][old]["active"] = False
            STATE["access"][token["access_token"]] = {
                "user": request.user, "active": True,
                "expires_at": time.time() + token.get("expires_in", 3600)}
            if "refresh_token" in token:
                STATE["refresh"][token["refresh_token"]] = {"user": request.user, "active": True}
            STATE["issued"] += 1

    def introspect_token(self, token, token_type_hint, request, *args, **kwargs):
        with LOCK:
            entry = STATE["access"].get(token)
            if STATE["deny"] or not entry or not entry["active"] or entry["expires_at"] <= time.time():
                return None
            return {"active": True, "username": entry["user"], "exp": int(entry["expires_at"])}


def make_server(config):
    length = int(config.get("token_length", 64))

    def generate(request, refresh_token=False):
        return secrets.token_urlsafe(length)[:length]

    return LegacyApplicationServer(Validator(config), token_expires_in=int(config.get("expires_in", 3600)),
                                   token_generator=generate, refresh_token_generator=generate)


def grant_of_key(body, name):
    for pair in body.split("&"):
        key, _, value = pair.partition("=")
        if key == name:
            return unquote(value)
    return ""


def grant_of(body):
    return grant_of_key(body, "grant_type")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FrontOauthStandIn"

    def log_message(self, format, *args):  # no request lines: they would carry no secret, but are noise
        pass

    def reply(self, status, body, headers=None):
        data = body.encode("utf-8")
        self.send_response(status)
        for name, value in (headers or {}).items():
            if name.lower() != "content-length":
                self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True

    def do_GET(self):
        if self.path == "/admin/stats":
            with LOCK:
                stats = {"token_requests": STATE["token_requests"], "grants": STATE["grants"],
                         "issued": STATE["issued"]}
            self.reply(200, json.dumps(stats), {"Content-Type": "application/json"})
            return
        self.reply(404, "")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        headers = {name: value for name, value in self.headers.items()}
        uri = "http://127.0.0.1" + self.path
        if self.path == "/oauth/token":
            with LOCK:
                STATE["token_requests"] += 1
                grant = grant_of(body)
                STATE["grants"][grant] = STATE["grants"].get(grant, 0) + 1
                silent = STATE["silent"]
                delay = STATE["delay_ms"]
            if delay:
                time.sleep(delay / 1000.0)
            if silent:
                self.close_connection = True
                return
            if grant_of_key(body, "username") in self.server.blocked:
                refusal = {"error": "invalid_grant", "error_description": "invalid_user_status"}
                self.reply(400, json.dumps(refusal), {"Content-Type": "application/json"})
                return
            REQUEST.grant = grant
            if grant in OWN_GRANTS:
                body = body.replace("grant_type=" + grant, "grant_type=password", 1)
            out_headers, out_body, status = self.server.oauth.create_token_response(uri, "POST", body, headers)
            self.reply(status, out_body or "", out_headers)
            return
        if self.path == "/oauth/introspect":
            out_headers, out_body, status = self.server.oauth.create_introspect_response(uri, "POST", body, headers)
            self.reply(status, out_body or "", out_headers)
            return
        commands = {
            "/admin/revoke-access": lambda: [e.update(active=False) for e in STATE["access"].values()],
            "/admin/revoke-refresh": lambda: [e.update(active=False) for e in STATE["refresh"].values()],
            "/admin/expire": lambda: [e.update(expires_at=0) for e in STATE["access"].values()],
            "/admin/deny": lambda: STATE.update(deny=True),
            "/admin/silent": lambda: STATE.update(silent=True),
            "/admin/slow": lambda: STATE.update(delay_ms=int(grant_of_key(body, "ms") or 500)),
            "/admin/normal": lambda: STATE.update(silent=False, deny=False, delay_ms=0),
        }
        if self.path in commands:
            with LOCK:
                commands[self.path]()
            self.reply(200, "{}", {"Content-Type": "application/json"})
            return
        self.reply(404, "")


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        config = json.load(f)
    server = ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), Handler)
    server.daemon_threads = True
    server.oauth = make_server(config)
    server.blocked = set(config.get("blocked", []))
    # Port 0 binds a free port; the test reads which from this line.
    # One write of the whole line: a reader never sees "listening " without its port.
    sys.stdout.write("listening %d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
