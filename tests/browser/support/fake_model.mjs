// A stand-in for an OpenAI-compatible model service on a free local port. It answers each
// chat completion by the image it carries: the test registers, per picture, the reply text
// (or an HTTP failure) to give. Every request is kept for the test to look at.

import http from 'node:http';

function imageOf(body) {
  const content = body && body.messages && body.messages[0] && body.messages[0].content;
  if (!Array.isArray(content)) return null;
  const part = content.find((p) => p && p.type === 'image_url');
  const url = part && part.image_url && part.image_url.url;
  const comma = typeof url === 'string' ? url.indexOf(',') : -1;
  return comma < 0 ? null : Buffer.from(url.slice(comma + 1), 'base64');
}

function completion(model, content) {
  return {
    id: 'chatcmpl-test',
    object: 'chat.completion',
    created: Math.floor(Date.now() / 1000),
    model,
    choices: [{index: 0, message: {role: 'assistant', content}, finish_reason: 'stop'}],
    usage: {prompt_tokens: 1, completion_tokens: 1, total_tokens: 2},
  };
}

export async function startFakeModel() {
  const answers = [];  // {image: Buffer, reply?: string, status?: number, error?: string, delayMs}
  const requests = [];
  let textAnswer = null;  // how a chat without a picture is answered
  let key = null;  // when set, a chat under another key is refused as the service does

  const server = http.createServer(async (req, res) => {
    let raw = '';
    for await (const piece of req) raw += piece;
    let body = null;
    try { body = JSON.parse(raw); } catch { body = null; }
    const image = imageOf(body);
    requests.push({method: req.method, url: req.url, headers: req.headers, body, image});
    const send = (status, payload) => {
      res.writeHead(status, {'Content-Type': 'application/json'});
      res.end(JSON.stringify(payload));
    };
    if (req.method !== 'POST' || !req.url.endsWith('/chat/completions')) {
      return send(404, {error: {message: `no route ${req.url}`, type: 'invalid_request_error'}});
    }
    if (key !== null && req.headers.authorization !== `Bearer ${key}`) {
      return send(401, {error: {message: `Incorrect API key provided: ${req.headers.authorization}`,
        type: 'invalid_request_error', code: 'invalid_api_key'}});
    }
    const answer = image ? answers.find((a) => a.image.equals(image)) : textAnswer;
    if (!answer) return send(400, {error: {message: 'unknown picture', type: 'invalid_request_error'}});
    if (answer.delayMs) await new Promise((resolve) => setTimeout(resolve, answer.delayMs));
    if (answer.status) {
      return send(answer.status, {error: {message: answer.error, type: 'server_error', code: null}});
    }
    return send(200, completion(body.model, answer.reply));
  });

  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const {port} = server.address();
  return {
    endpoint: `http://127.0.0.1:${port}/v1`,
    requests,
    // Sets what to answer for one picture: {reply} or {status, error}, and delayMs. A later
    // call for the same picture replaces the earlier answer.
    answer(image, how) {
      const index = answers.findIndex((a) => a.image.equals(image));
      if (index >= 0) answers.splice(index, 1);
      answers.push({image, ...how});
    },
    // Sets what to answer for a chat without a picture: {reply} or {status, error}.
    answerText(how) { textAnswer = how; },
    // Refuses every chat whose key is not this one (null: any key is taken).
    requireKey(expected) { key = expected; },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
