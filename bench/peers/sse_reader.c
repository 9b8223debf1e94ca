/* The floor for `-p` against the mock service: a minimal C client that posts
 * the chat request over a plain socket, reads the event stream (chunked or
 * not), and writes each token's content to stdout, as the one-shot ask does:
 * what arrived in one read goes out in one write, a line feed after `done`.
 * No TLS, no proxy, no retries, and only the JSON escapes token texts use.
 *   sse_reader http://127.0.0.1:PORT [QUESTION]     exit 0 once `done` came
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

enum { kReadSize = 65536 };

static char* out;
static size_t out_len, out_cap;

static void Emit(const char* p, size_t n) {
  if (out_len + n > out_cap) {
    out_cap = (out_len + n) * 2;
    out = realloc(out, out_cap);
  }
  memcpy(out + out_len, p, n);
  out_len += n;
}

static void Flush(void) {
  size_t done = 0;
  while (done < out_len) {
    ssize_t n = write(1, out + done, out_len - done);
    if (n <= 0) exit(1);
    done += (size_t)n;
  }
  out_len = 0;
}

static unsigned Hex(char c) {
  if (c >= '0' && c <= '9') return (unsigned)(c - '0');
  if (c >= 'a' && c <= 'f') return (unsigned)(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return (unsigned)(c - 'A' + 10);
  return 0;
}

/* The "content" string of a token's data, unescaped, to the output. */
static void EmitContent(const char* data, size_t n) {
  const char* key = memmem(data, n, "\"content\":\"", 11);
  if (!key) return;
  const char* p = key + 11;
  const char* end = data + n;
  while (p < end && *p != '"') {
    const char* run = p;
    while (p < end && *p != '"' && *p != '\\') ++p;
    Emit(run, (size_t)(p - run));
    if (p + 1 < end && *p == '\\') {
      char c = p[1];
      p += 2;
      char ch = c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
      if (c == 'u' && p + 4 <= end) {
        unsigned u = Hex(p[0]) << 12 | Hex(p[1]) << 8 | Hex(p[2]) << 4 | Hex(p[3]);
        p += 4;
        char utf8[3];
        if (u < 0x80) {
          utf8[0] = (char)u;
          Emit(utf8, 1);
        } else if (u < 0x800) {
          utf8[0] = (char)(0xC0 | u >> 6);
          utf8[1] = (char)(0x80 | (u & 0x3F));
          Emit(utf8, 2);
        } else {
          utf8[0] = (char)(0xE0 | u >> 12);
          utf8[1] = (char)(0x80 | ((u >> 6) & 0x3F));
          utf8[2] = (char)(0x80 | (u & 0x3F));
          Emit(utf8, 3);
        }
        continue;
      }
      Emit(&ch, 1);
    }
  }
}

/* The event stream's line rules, fed the body's bytes. */
static char line[1 << 20];
static size_t line_len;
static char event[64];
static char data[1 << 20];
static size_t data_len;
static int done;

static void Line(void) {
  if (line_len > 0 && line[line_len - 1] == '\r') --line_len;
  if (line_len == 0) {
    if (strcmp(event, "token") == 0) EmitContent(data, data_len);
    if (strcmp(event, "done") == 0) done = 1;
    event[0] = 0;
    data_len = 0;
  } else if (line_len > 6 && memcmp(line, "event:", 6) == 0) {
    size_t skip = line[6] == ' ' ? 7 : 6;
    size_t n = line_len - skip < sizeof event - 1 ? line_len - skip : sizeof event - 1;
    memcpy(event, line + skip, n);
    event[n] = 0;
  } else if (line_len >= 5 && memcmp(line, "data:", 5) == 0) {
    size_t skip = line_len > 5 && line[5] == ' ' ? 6 : 5;
    if (data_len + line_len - skip < sizeof data) {
      memcpy(data + data_len, line + skip, line_len - skip);
      data_len += line_len - skip;
    }
  }
  line_len = 0;
}

static void Body(const char* p, size_t n) {
  const char* end = p + n;
  while (p < end && !done) {
    const char* nl = memchr(p, '\n', (size_t)(end - p));
    const char* stop = nl ? nl : end;
    if (line_len + (size_t)(stop - p) < sizeof line) {
      memcpy(line + line_len, p, (size_t)(stop - p));
      line_len += (size_t)(stop - p);
    }
    if (!nl) break;
    Line();
    p = nl + 1;
  }
}

/* Chunked transfer coding: the size lines are taken out. */
static int chunked;
static size_t chunk_left;
static int in_size_line = 1;
static size_t size_value;

static void Transfer(const char* p, size_t n) {
  if (!chunked) {
    Body(p, n);
    return;
  }
  const char* end = p + n;
  while (p < end) {
    if (chunk_left > 0) {
      size_t take = (size_t)(end - p) < chunk_left ? (size_t)(end - p) : chunk_left;
      Body(p, take);
      p += take;
      chunk_left -= take;
      if (chunk_left == 0) in_size_line = 2; /* the CRLF after the data */
      continue;
    }
    char c = *p++;
    if (in_size_line == 2) {
      if (c == '\n') {
        in_size_line = 1;
        size_value = 0;
      }
    } else if (c == '\n') {
      chunk_left = size_value;
      if (chunk_left == 0) return; /* the last chunk */
      in_size_line = 0;
    } else if (c != '\r') {
      size_value = size_value * 16 + Hex(c);
    }
  }
}

int main(int argc, char** argv) {
  if (argc < 2 || strncmp(argv[1], "http://", 7) != 0) {
    fprintf(stderr, "usage: sse_reader http://HOST:PORT [QUESTION]\n");
    return 2;
  }
  const char* question = argc > 2 ? argv[2] : "benchmark";
  char host[256];
  int port = 80;
  const char* hp = argv[1] + 7;
  const char* colon = strchr(hp, ':');
  size_t host_len = colon ? (size_t)(colon - hp) : strcspn(hp, "/");
  if (host_len >= sizeof host) return 2;
  memcpy(host, hp, host_len);
  host[host_len] = 0;
  if (colon) port = atoi(colon + 1);

  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in addr = {0};
  addr.sin_family = AF_INET;
  addr.sin_port = htons((unsigned short)port);
  if (inet_pton(AF_INET, host, &addr.sin_addr) != 1 ||
      connect(fd, (struct sockaddr*)&addr, sizeof addr) != 0) {
    perror("connect");
    return 1;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  char body[512];
  int body_len = snprintf(body, sizeof body, "{\"message\":\"%s\",\"cli_mode\":true}", question);
  char request[1024];
  int request_len = snprintf(request, sizeof request,
                             "POST /cli/chat HTTP/1.1\r\nHost: %s:%d\r\n"
                             "Authorization: Bearer vxl_bench\r\n"
                             "Content-Type: application/json\r\nAccept: text/event-stream\r\n"
                             "Cache-Control: no-cache\r\nContent-Length: %d\r\n\r\n%s",
                             host, port, body_len, body);
  if (write(fd, request, (size_t)request_len) != request_len) return 1;

  static char buf[kReadSize];
  char head[8192];
  size_t head_len = 0;
  int in_head = 1;
  while (!done) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    const char* p = buf;
    size_t left = (size_t)n;
    if (in_head) {
      size_t take = left < sizeof head - 1 - head_len ? left : sizeof head - 1 - head_len;
      memcpy(head + head_len, p, take);
      head_len += take;
      head[head_len] = 0;
      char* end = strstr(head, "\r\n\r\n");
      if (!end) continue;
      if (strncmp(head, "HTTP/1.1 200", 12) != 0 && strncmp(head, "HTTP/1.0 200", 12) != 0) {
        fprintf(stderr, "unexpected answer: %.40s\n", head);
        return 1;
      }
      chunked = strcasestr(head, "transfer-encoding: chunked") != NULL;
      size_t used = (size_t)(end + 4 - head) - (head_len - take);
      p += used;
      left -= used;
      in_head = 0;
    }
    Transfer(p, left);
    Flush();
  }
  if (!done) return 1;
  Emit("\n", 1);
  Flush();
  return 0;
}
