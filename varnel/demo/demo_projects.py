"""The demo projects' content: per project its documents, source files and tasks.

Task bodies may hold placeholders that demo_data.py turns into links once ids and paths
are known: ⟦t:slug|text⟧ links a task, ⟦n:slug⟧ is a task's id, ⟦g:⟧ the id of a task
deleted long ago, ⟦d:path|text⟧ links a project file, ⟦c:path:needle⟧ is inline code
naming the line of path that holds needle. Task items ("- [ ] ") are ticked to match the
task's status. Dates and ids are not written here: the generator draws them.
"""


def task(slug, title, status, hardness=None, area=None, tags=(), body="", **more):
    entry = {"slug": slug, "title": title, "status": status, "hardness": hardness,
            "area": area, "tags": list(tags), "body": body}
    entry.update(more)
    return entry


def goal(folder, slug, title, status, members, hardness=None, area=None, tags=(), body="", **more):
    entry = task(slug, title, status, hardness, area, tags, body, **more)
    entry["folder"] = folder
    entry["members"] = members
    return entry


# =======================================================================================
# shopfront-api: the back end of a web shop (Python, FastAPI, Postgres)
# =======================================================================================

SHOP_FILES = {
    "README.md": """\
# Shopfront API

The HTTP back end of the Larkspur web shop: catalogue, carts, checkout, orders and
payments. Python 3.12, FastAPI, Postgres 16 and Redis.

```sh
make dev        # starts Postgres and Redis in containers, then uvicorn with reload
make test       # pytest with a throw-away database
```

See [the architecture notes](docs/architecture.md) and [the API guide](docs/api.md).
Agents keep their tasks in `docs/tasks/`.
""",
    "docs/architecture.md": """\
# Architecture

Shopfront is one FastAPI application (`src/shopfront/app.py`) split into packages by
domain. Each package owns its tables and exposes a router.

| Package | Owns | Talks to |
|---|---|---|
| `auth` | sessions, accounts | Redis (sessions) |
| `cart` | carts, cart lines, totals | catalogue prices |
| `orders` | orders, order lines, refunds | cart, payments |
| `payments` | payment intents, PSP webhooks | the payment service provider |

## Money

All amounts are `Decimal` in the shop's currency and are rounded once, per order line,
with `ROUND_HALF_EVEN`. Never round a sum.

## Sessions

Sessions live in Redis under `session:<id>` and expire after 14 days without use.
""",
    "docs/api.md": """\
# API guide

All endpoints live under `/v1`. Requests and responses are JSON; errors use the
problem-details form:

```json
{"type": "about:blank", "title": "Cart not found", "status": 404}
```

## Idempotency

`POST` endpoints that move money accept an `Idempotency-Key` header. A repeated key
with the same body returns the first response; with another body it is a 422.

## Pagination

List endpoints take `limit` (default 50, at most 200) and an opaque `cursor`.
""",
    "docs/payments.md": """\
# Payments

Payments go through the PSP's payment intents. The shop creates an intent when checkout
starts, confirms it when the customer pays and captures it when the order ships.

1. `POST /v1/payments/intents` creates the intent.
2. The browser confirms it (3-D Secure happens here).
3. The PSP calls our webhook with `payment_intent.succeeded`.
4. Shipping captures the amount.

Refunds are partial or full, never more than the captured amount, and are confirmed by
the `refund.succeeded` webhook.

> Webhooks can arrive twice and out of order. Handlers must be idempotent.
""",
    "pyproject.toml": """\
[project]
name = "shopfront"
version = "2.4.0"
requires-python = ">=3.12"
dependencies = [
    "fastapi>=0.111",
    "uvicorn[standard]>=0.30",
    "pydantic>=2.7",
    "asyncpg>=0.29",
    "redis>=5.0",
    "httpx>=0.27",
]

[project.optional-dependencies]
test = ["pytest>=8", "pytest-asyncio>=0.23"]

[tool.pytest.ini_options]
asyncio_mode = "auto"
""",
    "src/shopfront/app.py": """\
\"\"\"Application factory: wires the routers, middleware and settings.\"\"\"
from fastapi import FastAPI

from shopfront.auth.session import SessionMiddleware
from shopfront.cart.routes import router as cart_router
from shopfront.orders.routes import router as orders_router
from shopfront.payments.routes import router as payments_router
from shopfront.settings import Settings


def create_app(settings: Settings | None = None) -> FastAPI:
    settings = settings or Settings.from_env()
    app = FastAPI(title="Shopfront API", version="2.4.0")
    app.add_middleware(SessionMiddleware, secret=settings.session_secret,
                       max_age=settings.session_max_age)
    app.include_router(cart_router, prefix="/v1/cart")
    app.include_router(orders_router, prefix="/v1/orders")
    app.include_router(payments_router, prefix="/v1/payments")

    @app.get("/healthz")
    async def healthz() -> dict[str, str]:
        return {"status": "ok"}

    return app
""",
    "src/shopfront/auth/session.py": """\
\"\"\"Cookie sessions backed by Redis.\"\"\"
import secrets

from starlette.middleware.base import BaseHTTPMiddleware

COOKIE = "sf_session"


class SessionMiddleware(BaseHTTPMiddleware):
    def __init__(self, app, secret: str, max_age: int):
        super().__init__(app)
        self.secret = secret
        self.max_age = max_age

    async def dispatch(self, request, call_next):
        session_id = request.cookies.get(COOKIE)
        request.state.session = await load_session(request.app.state.redis, session_id)
        response = await call_next(request)
        if request.state.session.dirty:
            await save_session(request.app.state.redis, request.state.session, self.max_age)
            response.set_cookie(COOKIE, request.state.session.id, max_age=self.max_age,
                                httponly=True, secure=True, samesite="lax")
        return response


def new_session_id() -> str:
    return secrets.token_urlsafe(32)


async def rotate(session) -> None:
    # TODO: rotate on login and on password change; today the id is kept for life.
    session.dirty = True


async def load_session(redis, session_id):
    ...


async def save_session(redis, session, max_age: int) -> None:
    ...
""",
    "src/shopfront/cart/totals.py": """\
\"\"\"Cart totals: line totals, VAT per rate, and the grand total.\"\"\"
from collections import defaultdict
from decimal import ROUND_HALF_EVEN, Decimal

CENT = Decimal("0.01")


def line_total(unit_price: Decimal, quantity: int) -> Decimal:
    return (unit_price * quantity).quantize(CENT, rounding=ROUND_HALF_EVEN)


def vat_by_rate(lines) -> dict[Decimal, Decimal]:
    totals: dict[Decimal, Decimal] = defaultdict(Decimal)
    for line in lines:
        gross = line_total(line.unit_price, line.quantity)
        net = (gross / (1 + line.vat_rate)).quantize(CENT, rounding=ROUND_HALF_EVEN)
        totals[line.vat_rate] += gross - net
    return dict(totals)


def cart_total(lines, discount: Decimal = Decimal(0)) -> Decimal:
    subtotal = sum((line_total(l.unit_price, l.quantity) for l in lines), Decimal(0))
    return max(subtotal - discount, Decimal(0))
""",
    "src/shopfront/payments/psp_client.py": """\
\"\"\"A thin client for the payment service provider's REST API.\"\"\"
import httpx

RETRIES = 3


class PspClient:
    def __init__(self, base_url: str, api_key: str):
        self.http = httpx.AsyncClient(base_url=base_url, timeout=10.0,
                                      headers={"Authorization": f"Bearer {api_key}"})

    async def create_intent(self, amount_cents: int, currency: str, order_id: str) -> dict:
        return await self._post("/payment_intents", {"amount": amount_cents,
                                                      "currency": currency,
                                                      "metadata": {"order_id": order_id}})

    async def capture(self, intent_id: str) -> dict:
        return await self._post(f"/payment_intents/{intent_id}/capture", {})

    async def refund(self, intent_id: str, amount_cents: int, idempotency_key: str) -> dict:
        return await self._post("/refunds", {"payment_intent": intent_id,
                                             "amount": amount_cents},
                                idempotency_key=idempotency_key)

    async def _post(self, path: str, body: dict, idempotency_key: str | None = None) -> dict:
        headers = {"Idempotency-Key": idempotency_key} if idempotency_key else {}
        for attempt in range(RETRIES):
            response = await self.http.post(path, json=body, headers=headers)
            if response.status_code < 500:
                response.raise_for_status()
                return response.json()
        response.raise_for_status()
        return response.json()
""",
    "src/shopfront/payments/webhooks.py": """\
\"\"\"Incoming PSP webhooks: signature check, then one handler per event type.\"\"\"
import hashlib
import hmac
import time

TOLERANCE_SECONDS = 300


def verify_signature(payload: bytes, header: str, secret: str) -> bool:
    parts = dict(item.split("=", 1) for item in header.split(","))
    timestamp, signature = parts.get("t", ""), parts.get("v1", "")
    if not timestamp.isdigit() or abs(time.time() - int(timestamp)) > TOLERANCE_SECONDS:
        return False
    signed = f"{timestamp}.".encode() + payload
    expected = hmac.new(secret.encode(), signed, hashlib.sha256).hexdigest()
    return hmac.compare_digest(expected, signature)


async def handle_event(event: dict, db) -> None:
    handler = HANDLERS.get(event["type"])
    if handler is not None:
        await handler(event["data"]["object"], db)


async def on_payment_succeeded(intent: dict, db) -> None:
    await db.execute("UPDATE orders SET paid_at = now() WHERE payment_intent = $1",
                     intent["id"])


async def on_refund_succeeded(refund: dict, db) -> None:
    raise NotImplementedError("refund reconciliation")


HANDLERS = {
    "payment_intent.succeeded": on_payment_succeeded,
    "refund.succeeded": on_refund_succeeded,
}
""",
    "src/shopfront/orders/models.py": """\
\"\"\"Order records as the orders package stores them.\"\"\"
from dataclasses import dataclass, field
from datetime import datetime
from decimal import Decimal


@dataclass
class OrderLine:
    sku: str
    quantity: int
    unit_price: Decimal
    vat_rate: Decimal


@dataclass
class Refund:
    id: str
    amount: Decimal
    reason: str
    psp_refund_id: str | None = None
    succeeded_at: datetime | None = None


@dataclass
class Order:
    id: str
    customer_id: str | None
    lines: list[OrderLine] = field(default_factory=list)
    refunds: list[Refund] = field(default_factory=list)
    payment_intent: str | None = None
    paid_at: datetime | None = None

    def refundable(self) -> Decimal:
        paid = sum((l.unit_price * l.quantity for l in self.lines), Decimal(0))
        return paid - sum((r.amount for r in self.refunds), Decimal(0))
""",
    "migrations/0012_order_refunds.sql": """\
-- Refunds against captured payments; one row per PSP refund.
CREATE TABLE order_refunds (
    id            uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    order_id      uuid NOT NULL REFERENCES orders (id),
    amount        numeric(12, 2) NOT NULL CHECK (amount > 0),
    reason        text NOT NULL,
    psp_refund_id text UNIQUE,
    created_at    timestamptz NOT NULL DEFAULT now(),
    succeeded_at  timestamptz
);

CREATE INDEX order_refunds_order_id ON order_refunds (order_id);
""",
    "tests/test_totals.py": """\
from decimal import Decimal
from types import SimpleNamespace as Line

from shopfront.cart.totals import cart_total, vat_by_rate


def test_mixed_rates_do_not_drift():
    lines = [Line(unit_price=Decimal("19.99"), quantity=3, vat_rate=Decimal("0.19")),
             Line(unit_price=Decimal("4.49"), quantity=7, vat_rate=Decimal("0.07"))]
    assert cart_total(lines) == Decimal("91.40")
    assert sum(vat_by_rate(lines).values()) == Decimal("11.63")
""",
}

SHOP_PAYMENTS = goal("01-payments", "payments-goal", "Payments v2: refunds, webhooks and 3-D Secure",
                     "in-progress", hardness="hard", area="payments", tags=["epic"], body="""\
Customers can be refunded from the admin without anyone logging into the PSP dashboard,
every PSP event is verified and reconciled, and checkout survives a 3-D Secure challenge.

## Scope

- Refunds: model, API, webhook reconciliation and the confirmation e-mail.
- Webhooks: signed, idempotent, replayable.
- Strong customer authentication at checkout.

## Out of scope

- Changing PSP. The client in ⟦d:src/shopfront/payments/psp_client.py|psp_client.py⟧ stays.
- Chargebacks; they keep going through the PSP dashboard.

See ⟦d:docs/payments.md|the payments doc⟧ for the flow as it is today.
""", members=[
    task("refund-model", "Add a refund model and migration", "done", "medium", "payments",
         ["db", "refunds"], body="""\
Orders need to remember their refunds so that `Order.refundable()` can stop people
refunding twice.

## Steps

- [ ] `Refund` dataclass in ⟦c:src/shopfront/orders/models.py:class Refund⟧
- [ ] migration ⟦d:migrations/0012_order_refunds.sql|0012_order_refunds.sql⟧ with a unique `psp_refund_id`
- [ ] `refundable()` subtracts earlier refunds
- [ ] backfill: none needed, no refunds exist in the database yet

```sql
SELECT o.id, sum(r.amount) AS refunded
FROM orders o JOIN order_refunds r ON r.order_id = o.id
GROUP BY o.id;
```
"""),
    task("refund-endpoint", "POST /v1/orders/{id}/refunds", "in-progress", "hard", "payments",
         ["api", "refunds"], blocked_by=["refund-model"], running="claude-code",
         branch="feat/refund-endpoint", body="""\
Admin-only endpoint that refunds part or all of a paid order through the PSP.

## Request

```http
POST /v1/orders/8c1e.../refunds
Idempotency-Key: 4f6a0c2e-...
Content-Type: application/json

{"amount": "12.50", "reason": "damaged in transit"}
```

## Rules

| Case | Response |
|---|---|
| amount above `refundable()` | 422 `refund-exceeds-payment` |
| order not paid yet | 409 `order-not-paid` |
| same idempotency key, same body | the first response again |
| PSP answers 5xx three times | 502, nothing stored |

## Steps

- [ ] route and request model
- [ ] call `PspClient.refund` (⟦c:src/shopfront/payments/psp_client.py:async def refund⟧) with the idempotency key
- [ ] store the refund as *pending* until the webhook confirms it
- [ ] tests for every row of the table

Reconciliation is ⟦t:refund-reconcile|its own task⟧; do not mark refunds succeeded here.
"""),
    task("webhook-signatures", "Verify PSP webhook signatures", "done", "medium", "payments",
         ["security", "webhooks"], body="""\
Anyone who knows the URL can post fake `payment_intent.succeeded` events today.

- [ ] HMAC-SHA256 over `timestamp.payload`, constant-time compare
- [ ] reject timestamps older than five minutes (replays)
- [ ] 400 on a bad signature, logged with the event id only
- [ ] rotate the webhook secret after deploy

The check is `verify_signature` in ⟦c:src/shopfront/payments/webhooks.py:def verify_signature⟧.

> **Note:** the PSP sends several `v1=` entries while a secret is being rolled; we accept
> the event when any of them matches.
"""),
    task("refund-reconcile", "Reconcile refunds from refund.succeeded webhooks", "ready", "hard",
         "payments", ["webhooks", "refunds"], blocked_by=["refund-endpoint", "webhook-signatures"],
         body="""\
When the PSP reports `refund.succeeded`, find the pending refund by `psp_refund_id`
and mark it succeeded. Events can come twice or before our own insert commits.

## Steps

- [ ] implement `on_refund_succeeded` (⟦c:src/shopfront/payments/webhooks.py:async def on_refund_succeeded⟧)
- [ ] upsert by `psp_refund_id` so a webhook that wins the race still lands
- [ ] metric `refunds_reconciled_total`
- [ ] replay script for missed events

Waits on ⟦t:refund-endpoint|the refund endpoint⟧ for the pending rows.
"""),
    task("three-ds-challenge", "Handle 3-D Secure challenge redirects at checkout", "proposed", "hard",
         "checkout", ["sca", "payments"], body="""\
About 4% of card payments in the EU get a challenge. Our checkout treats the
`requires_action` status as a failure and the customer sees *Payment declined*.

## Idea

1. Return `next_action.redirect_to_url` to the storefront.
2. Storefront sends the customer there and back to `/checkout/return`.
3. We poll the intent once on return and then rely on the webhook.

Open question: do we keep the cart locked while the customer is away? See
⟦t:inventory-reservations|stock reservations⟧.
"""),
    task("refund-emails", "Send refund confirmation e-mails", "proposed", "easy", "payments",
         ["email", "refunds"], blocked_by=["refund-reconcile", "#gap"], body="""\
Once a refund is reconciled, e-mail the customer the amount and the expected date.

- [ ] template in both languages
- [ ] send from the reconcile handler, after commit
- [ ] link the order page

Task ⟦g:⟧ (the shared e-mail templates) was deleted when the mailer moved; this needs a
new home for templates before it can start.
"""),
])

SHOP_GUEST = goal("02-guest-checkout", "guest-checkout-goal", "Guest checkout", "done",
                  hardness="medium", area="checkout", tags=["epic"], body="""\
Buy without an account: a guest cart that survives sign-in, an order lookup by e-mail
and order number, and a checkout form that asks only for what shipping needs.

All three tasks shipped in 2.3. Conversion on mobile went from 1.9% to 2.6%.
""", members=[
    task("guest-cart-merge", "Merge a guest cart into the account cart on sign-in", "done", "medium",
         "cart", ["checkout"], body="""\
- [ ] keep the guest cart id in the session
- [ ] on sign-in, add guest lines to the account cart; quantities add up
- [ ] drop the guest cart afterwards

Edge case: the same SKU in both carts with different prices takes the *current* price.
"""),
    task("guest-order-lookup", "Order lookup by e-mail and order number", "done", "easy", "orders",
         ["checkout"], body="""\
`GET /v1/orders/lookup?email=...&number=...` returns the order summary for guests.
Rate-limited like login (see ⟦t:rate-limit-login⟧).

- [ ] constant-time compare of the e-mail
- [ ] 404 for both wrong e-mail and wrong number
"""),
    task("guest-checkout-form", "Trim the guest checkout form to shipping fields", "done", "easy",
         "checkout", ["ux"], body="""\
Phone number and date of birth are gone; company name is optional.

| Field | Before | After |
|---|---|---|
| phone | required | removed |
| date of birth | required | removed |
| company | required | optional |
"""),
])

SHOP_TASKS = [
    SHOP_PAYMENTS,
    SHOP_GUEST,
    task("fix-cart-rounding", "Fix cent drift in cart totals with mixed VAT rates", "done", "medium",
         "cart", ["bug", "money"], body="""\
A cart with three lines at 19% and seven at 7% showed 91.41 at checkout and 91.40 on
the invoice. `cart_total` summed rounded gross amounts but the invoice rounds per line.

## Fix

Round once per line in `line_total` (⟦c:src/shopfront/cart/totals.py:def line_total⟧) and
never round the sum, as ⟦d:docs/architecture.md|the architecture notes⟧ say.

```python
def line_total(unit_price: Decimal, quantity: int) -> Decimal:
    return (unit_price * quantity).quantize(CENT, rounding=ROUND_HALF_EVEN)
```

- [ ] regression test in ⟦d:tests/test_totals.py|test_totals.py⟧
- [ ] check the last 30 days of orders for other drifted totals (found 14, all one cent)
"""),
    task("session-rotation", "Rotate the session id on login and password change", "review", "medium",
         "auth", ["security"], branch="fix/session-rotation", body="""\
Session fixation: the id a visitor gets before login stays valid after login.
`rotate()` in ⟦c:src/shopfront/auth/session.py:async def rotate⟧ is a stub.

## Steps

- [ ] new id on login, old key deleted from Redis
- [ ] new id on password change, all other sessions of the account revoked
- [ ] keep the cart across the rotation (⟦t:guest-cart-merge|cart merge⟧ relies on it)
- [ ] security review

Ready for review; waiting for someone from the platform team.
"""),
    task("fix-login-redirect", None, "in-progress", "easy", "auth", ["bug"],
         branch="fix/login-redirect", body="""\
After login the user lands on `/` instead of the page they came from. The `next`
parameter is dropped by the session middleware when the cookie is rewritten.

- [ ] keep `next` through the redirect
- [ ] only allow relative `next` values (open redirect otherwise)
- [ ] test with a deep link into the order history
"""),
    task("rate-limit-login", "Rate-limit login attempts per IP and account", "ready", "medium", "auth",
         ["security"], order=10, extra={"estimate": "2d"}, body="""\
Credential stuffing last month: 40k attempts from 300 addresses in an hour.

## Limits

| Key | Limit | Window |
|---|---|---|
| IP address | 20 attempts | 10 minutes |
| account | 5 failures | 15 minutes |
| lookup endpoint | 10 requests | 10 minutes |

- [ ] sliding window counters in Redis
- [ ] `429` with `Retry-After`
- [ ] unlock e-mail after the account limit trips
"""),
    task("cart-ttl", "Expire abandoned carts after 30 days", "ready", "easy", "cart", ["cleanup"],
         order=20, body="""\
The `carts` table has 2.1 million rows, 1.9 million of them untouched for months.

```sql
DELETE FROM carts
WHERE updated_at < now() - interval '30 days'
  AND id NOT IN (SELECT cart_id FROM orders WHERE cart_id IS NOT NULL);
```

- [ ] nightly job, in batches of 10k
- [ ] keep carts that became orders
"""),
    task("openapi-examples", "Add request and response examples to the OpenAPI schema", "proposed",
         "easy", "docs", ["api", "docs"], body="""\
The generated docs show empty bodies for half the endpoints. Add `examples` to the
request models, starting with checkout and refunds. ⟦d:docs/api.md|The API guide⟧ links
to the generated page.
"""),
    task("price-cache", "Cache product prices in Redis with explicit invalidation", "proposed", "hard",
         "catalog", ["performance"], body="""\
Cart pages spend 60% of their time loading prices. A cache keyed by SKU with
invalidation on every price change from the admin would cut that.

> Caching prices is the classic way to sell something at last week's price.
> — the last post-mortem

Needs the ⟦t:admin-audit-log|audit log⟧ hook for price changes first.
"""),
    task("inventory-reservations", "Reserve stock when checkout starts, release on timeout", "ready",
         "hard", "orders", ["inventory"], order=30, blocked_by=["load-test-checkout"], body="""\
Two customers can buy the last item at once; the second order fails at shipping.

## Plan

- [ ] reservation row per cart line with a 15-minute expiry
- [ ] release on payment failure, timeout or cart change
- [ ] sweep expired reservations every minute

The numbers from ⟦t:load-test-checkout|the checkout load test⟧ say the reservations
table must take 200 writes a second.
"""),
    task("order-export-csv", "CSV export of orders for accounting", "done", "easy", "orders",
         ["reporting"], body="""\
Accounting wants a monthly CSV with one row per order line.

```csv
order_id,date,sku,quantity,net,vat_rate,vat
8c1e...,2024-03-02,TEA-042,2,16.80,0.07,1.18
```

- [ ] admin endpoint with a month parameter
- [ ] streaming response, no full file in memory
"""),
    task("admin-audit-log", "Audit log for admin price and stock changes", "in-progress", "medium",
         "admin", ["compliance"], branch="feat/audit-log", body="""\
Every price and stock change from the admin gets a row: who, when, old value, new
value. Required before the price cache (⟦t:price-cache⟧) can invalidate on change.

- [ ] `audit_events` table
- [ ] hook into the admin price and stock endpoints
- [ ] list endpoint with filters
- [ ] 400-day retention
"""),
    task("upgrade-pydantic", "Upgrade to Pydantic 2", "done", "medium", "platform", ["deps"], body="""\
- [ ] `pydantic>=2.7` in ⟦d:pyproject.toml|pyproject.toml⟧
- [ ] replace `orm_mode` with `from_attributes`
- [ ] `Decimal` fields serialise as strings again (they became floats in the first try)
"""),
    task("bump-uvicorn", None, "done", None, "platform", ["deps"], body="""\
Bump uvicorn to 0.30 for the HTTP/1.1 pipelining fix. No code changes.
"""),
    task("coupon-stacking", "Decide on coupon stacking rules", "canceled", "medium", "cart",
         ["pricing"], reason="Marketing dropped stacked coupons from the spring campaign; one coupon per order stays.",
         body="""\
Should a percentage coupon apply before or after a fixed-amount one?

- [ ] collect the campaign's coupon types
- [ ] write the rules down
"""),
    task("graphql-gateway", "Expose the catalogue through GraphQL", "canceled", "hard", "catalog",
         ["api"], reason="The mobile team moved to the REST endpoints; no consumer is left.", body="""\
A GraphQL layer for the mobile app's product pages. Parked: the REST endpoints with
field selection cover what the app needs.
"""),
    task("healthz-db", "Include database and Redis checks in /healthz", "review", "easy", "platform",
         ["ops"], branch="feat/healthz-deps", body="""\
`/healthz` answers *ok* while Postgres is down (⟦c:src/shopfront/app.py:async def healthz⟧).

- [ ] `SELECT 1` with a 500 ms timeout
- [ ] Redis `PING`
- [ ] `/livez` stays dependency-free for the orchestrator
"""),
    task("flaky-checkout-test", "Flaky test_checkout_concurrent on CI", "in-progress", "medium", "tests",
         ["ci", "flaky"], running="codex · session 3b91e0", branch="fix/flaky-checkout-test", body="""\
Fails about one run in fifteen with a unique violation on `orders.cart_id`.

```text
asyncpg.exceptions.UniqueViolationError: duplicate key value violates unique
constraint "orders_cart_id_key"
```

## Findings so far

- [ ] reproduce locally with `pytest -x --count 50`
- [ ] the two requests share a cart on purpose; the test expects one 409
- [ ] the 409 path is missing when the insert races; add it
- [ ] remove the `@pytest.mark.flaky` marker
"""),
    task("vat-reverse-charge", "Reverse-charge VAT for EU business customers", "proposed", "hard", "cart",
         ["tax"], blocked_by=["fix-cart-rounding"], body="""\
Business customers in other EU countries with a valid VAT id pay no VAT; the invoice
says *reverse charge*.

- [ ] VIES lookup at checkout, cached for a day
- [ ] `vat_by_rate` (⟦c:src/shopfront/cart/totals.py:def vat_by_rate⟧) learns a zero rate per customer
- [ ] invoice text
"""),
    task("structured-logging", "Structured JSON logging with request ids", "done", "easy", "platform",
         ["ops"], body="""\
- [ ] JSON formatter for the root logger
- [ ] `X-Request-Id` taken from the proxy or generated
- [ ] request id on every log line of the request
"""),
    task("sql-n-plus-one", "Remove N+1 queries from GET /v1/orders", "ready", "medium", "orders",
         ["performance"], body="""\
The order list issues one query per order for its lines: 51 queries for a page.

- [ ] load lines with one `WHERE order_id = ANY($1)`
- [ ] same for refunds once ⟦t:refund-model|the refund table⟧ is in
- [ ] query-count assertion in the test
"""),
]

SHOP_ARCHIVE = [
    task("load-test-checkout", "Load test checkout at 200 orders a minute", "done", "medium", "checkout",
         ["performance"], attachments={"k6-summary.csv": """\
metric,avg,p90,p95,max
http_req_duration_checkout_ms,182,240,311,1420
http_req_duration_cart_ms,41,66,80,390
orders_per_minute,204,,,
errors_percent,0.3,,,
"""}, body="""\
k6 run against staging with 200 orders a minute for 30 minutes. The summary is in
the folder beside this file. p95 of checkout stayed at 311 ms; the reservation table
work needs to keep it there.
"""),
    task("initial-schema", "Initial Postgres schema for carts and orders", "done", "medium", "orders",
         ["db"], body="""\
Tables `carts`, `cart_lines`, `orders`, `order_lines`, with migrations from 0001 on.
"""),
    task("paypal-express", "PayPal Express checkout", "canceled", "hard", "payments", ["payments"],
         reason="Replaced by the PSP's own wallet support.", body="""\
A separate PayPal integration beside the PSP.
"""),
    task("ci-pipeline", "CI pipeline with lint, tests and image build", "done", "easy", "platform",
         ["ci"], body="""\
Lint with ruff, pytest against a service container, image pushed on main.
"""),
]

SHOPFRONT = {
    "name": "shopfront-api",
    "files": SHOP_FILES,
    "index": {"statuses": ["proposed", "ready", "in-progress", "review", "done", "canceled"]},
    "gaps": [9],
    "tasks": SHOP_TASKS,
    "archive": SHOP_ARCHIVE,
}


# =======================================================================================
# quarry: a command-line tool that queries structured log files (Rust)
# =======================================================================================

QUARRY_FILES = {
    "README.md": """\
# quarry

Query JSON log files from the command line with SQL-like `where` clauses.

```sh
quarry 'level = "error" and latency_ms > 250' logs/*.json
quarry --since 2h --format table 'service = "api"' /var/log/app/
```

The query language is described in [docs/query-language.md](docs/query-language.md);
releases follow [docs/releasing.md](docs/releasing.md).
""",
    "docs/query-language.md": """\
# Query language

A query is one boolean expression over the fields of each log line.

| Operator | Meaning | Example |
|---|---|---|
| `=`, `!=` | equal, not equal | `level = "error"` |
| `<`, `<=`, `>`, `>=` | numbers, strings, timestamps | `latency_ms > 250` |
| `and`, `or`, `not` | logic; `and` binds tighter | `a = 1 or b = 2 and c = 3` |
| `exists` | the field is present | `exists user.id` |

Nested fields use dots: `http.status`. Timestamps compare as RFC 3339 instants.

## Precedence

From tightest: `not`, comparisons, `and`, `or`. Use parentheses when in doubt.
""",
    "docs/releasing.md": """\
# Releasing

1. Update `CHANGELOG.md` and the version in `Cargo.toml`.
2. Tag `vX.Y.Z` on main; the release workflow builds Linux (glibc and musl) and macOS
   binaries and attaches them to the GitHub release.
3. Bump the Homebrew formula.

Windows builds are not part of 1.0.
""",
    "Cargo.toml": """\
[package]
name = "quarry"
version = "0.8.2"
edition = "2021"
license = "MIT"

[dependencies]
clap = { version = "4.5", features = ["derive"] }
serde_json = "1.0"
flate2 = "1.0"
terminal_size = "0.3"
time = { version = "0.3", features = ["parsing", "formatting"] }

[profile.release]
lto = true
codegen-units = 1
""",
    "src/main.rs": """\
//! quarry: query JSON log files with where clauses.
use clap::Parser;

mod input;
mod output;
mod query;

#[derive(Parser)]
#[command(version, about)]
struct Args {
    /// The query, for example 'level = "error"'.
    query: String,
    /// Files or folders to read; standard input when none are given.
    paths: Vec<std::path::PathBuf>,
    /// Only lines newer than this (15m, 2h, 3d or an RFC 3339 time).
    #[arg(long)]
    since: Option<String>,
    /// Output format: lines, table or ndjson.
    #[arg(long, default_value = "lines")]
    format: String,
}

fn main() -> std::process::ExitCode {
    let args = Args::parse();
    let query = match query::parser::parse(&args.query) {
        Ok(query) => query,
        Err(error) => {
            eprintln!("quarry: {error}");
            return std::process::ExitCode::from(2);
        }
    };
    let mut out = output::for_format(&args.format);
    for record in input::reader::records(&args.paths) {
        if query::eval::matches(&query, &record) {
            out.write(&record);
        }
    }
    out.finish();
    std::process::ExitCode::SUCCESS
}
""",
    "src/query/parser.rs": """\
//! Recursive-descent parser for where clauses.
use super::ast::{Expr, Op};

pub struct ParseError {
    pub message: String,
    pub column: usize,
}

pub fn parse(text: &str) -> Result<Expr, ParseError> {
    let mut parser = Parser { tokens: tokenize(text)?, pos: 0 };
    let expr = parser.or_expr()?;
    parser.expect_end()?;
    Ok(expr)
}

impl Parser {
    fn or_expr(&mut self) -> Result<Expr, ParseError> {
        let mut left = self.and_expr()?;
        while self.eat_keyword("or") {
            let right = self.and_expr()?;
            left = Expr::Or(Box::new(left), Box::new(right));
        }
        Ok(left)
    }

    fn and_expr(&mut self) -> Result<Expr, ParseError> {
        let mut left = self.comparison()?;
        while self.eat_keyword("and") {
            let right = self.comparison()?;
            left = Expr::And(Box::new(left), Box::new(right));
        }
        Ok(left)
    }

    fn comparison(&mut self) -> Result<Expr, ParseError> {
        let field = self.field()?;
        let op = self.operator()?;
        let value = self.literal()?;
        Ok(Expr::Compare(field, op, value))
    }
}
""",
    "src/query/eval.rs": """\
//! Evaluates a parsed query against one JSON record.
use serde_json::Value;

use super::ast::{Expr, Literal, Op};

pub fn matches(expr: &Expr, record: &Value) -> bool {
    match expr {
        Expr::And(a, b) => matches(a, record) && matches(b, record),
        Expr::Or(a, b) => matches(a, record) || matches(b, record),
        Expr::Not(a) => !matches(a, record),
        Expr::Exists(path) => lookup(record, path).is_some(),
        Expr::Compare(path, op, literal) => match lookup(record, path) {
            Some(value) => compare(value, *op, literal),
            None => false,
        },
    }
}

fn compare(value: &Value, op: Op, literal: &Literal) -> bool {
    match (value, literal) {
        (Value::Number(n), Literal::Number(l)) => op.holds(n.as_f64().unwrap_or(f64::NAN), *l),
        (Value::String(s), Literal::Time(t)) => parse_time(s).map_or(false, |v| op.holds(v, *t)),
        (Value::String(s), Literal::String(l)) => op.holds(s.as_str(), l.as_str()),
        _ => false,
    }
}

fn lookup<'a>(record: &'a Value, path: &[String]) -> Option<&'a Value> {
    path.iter().try_fold(record, |value, key| value.get(key))
}
""",
    "src/input/reader.rs": """\
//! Reads records line by line from files, folders and standard input.
use std::io::{BufRead, BufReader, Read};
use std::path::PathBuf;

use serde_json::Value;

pub fn records(paths: &[PathBuf]) -> impl Iterator<Item = Value> {
    let sources = expand(paths);
    sources.into_iter().flat_map(|source| {
        BufReader::new(source)
            .split(b'\\n')
            .filter_map(Result::ok)
            .filter_map(|line| decode(&line))
    })
}

fn decode(line: &[u8]) -> Option<Value> {
    // Invalid UTF-8 is replaced rather than skipped so that a bad byte costs one field.
    let text = String::from_utf8_lossy(line);
    serde_json::from_str(text.trim_end_matches('\\r')).ok()
}

fn expand(paths: &[PathBuf]) -> Vec<Box<dyn Read>> {
    if paths.is_empty() {
        return vec![Box::new(std::io::stdin())];
    }
    paths.iter().flat_map(|p| walk(p)).collect()
}
""",
    "src/output/table.rs": """\
//! Table output: columns fitted to the terminal width.
use serde_json::Value;

const MIN_COLUMN: usize = 6;

pub struct Table {
    rows: Vec<Vec<String>>,
    columns: Vec<String>,
}

impl Table {
    pub fn finish(&self) {
        let width = terminal_size::terminal_size().map_or(100, |(w, _)| w.0 as usize);
        let widths = fit(&self.natural_widths(), width);
        for row in &self.rows {
            let cells: Vec<String> = row.iter().zip(&widths).map(|(c, w)| clip(c, *w)).collect();
            println!("{}", cells.join("  "));
        }
    }
}

fn fit(natural: &[usize], total: usize) -> Vec<usize> {
    let mut widths = natural.to_vec();
    while widths.iter().sum::<usize>() + 2 * widths.len() > total {
        let widest = widths.iter().enumerate().max_by_key(|(_, w)| **w).map(|(i, _)| i).unwrap();
        if widths[widest] <= MIN_COLUMN {
            break;
        }
        widths[widest] -= 1;
    }
    widths
}
""",
}

QUARRY_TASKS = [
    task("parse-where", "Parser for where clauses with and/or precedence", "done", "hard", "query",
         ["parser"], body="""\
Hand-written recursive descent; see ⟦c:src/query/parser.rs:fn or_expr⟧ and the table in
⟦d:docs/query-language.md|the query language doc⟧.

- [ ] tokenizer with column positions
- [ ] `or` < `and` < `not` < comparisons
- [ ] parentheses
- [ ] fuzz the parser for an hour (found two panics on unterminated strings)

```rust
assert_eq!(parse("a = 1 or b = 2 and c = 3")?,
           or(cmp("a", 1), and(cmp("b", 2), cmp("c", 3))));
```
"""),
    task("eval-comparisons", "Evaluate comparisons between numbers, strings and timestamps", "done",
         "medium", "query", ["eval"], blocked_by=["parse-where"], body="""\
`compare` in ⟦c:src/query/eval.rs:fn compare⟧ handles the three kinds.

| Field value | Literal | Comparison |
|---|---|---|
| number | number | as `f64` |
| string | string | byte-wise |
| string | time | parsed as RFC 3339, else no match |

A type mismatch is *no match*, never an error: logs are messy.
"""),
    task("time-ranges", "--since and --until with relative times", "in-progress", "medium", "cli",
         ["time"], blocked_by=["eval-comparisons"], running="claude-code", branch="feat/time-ranges",
         body="""\
`--since 15m`, `--since 2h`, `--since yesterday`, or an RFC 3339 time. The flag exists
(⟦c:src/main.rs:since: Option<String>⟧) but nothing reads it.

## Steps

- [ ] parse `15m`, `2h`, `3d`, `yesterday`, `today`
- [ ] pick the timestamp field: `ts`, `time`, `@timestamp`, or `--time-field`
- [ ] lines without a timestamp are kept with `--keep-untimed`, dropped otherwise
- [ ] `--until`

> Keep `yesterday` in local time; everything else is relative to *now*.
"""),
    task("output-table", "Table output with column widths fitted to the terminal", "done", "medium",
         "output", ["ux"], body="""\
Columns shrink from the widest down to 6 characters (⟦c:src/output/table.rs:fn fit⟧);
cut cells end in an ellipsis.

- [ ] fit to `terminal_size`, 100 when not a terminal
- [ ] column order from the first record, new keys appended
"""),
    task("output-ndjson", "--format ndjson for piping into jq", "ready", "easy", "output", ["ux"],
         order=1, body="""\
One compact JSON object per line, exactly as read (no re-ordering of keys).

```sh
quarry 'status >= 500' access.json --format ndjson | jq -r .path | sort | uniq -c
```
"""),
    task("gzip-input", "Read .gz files transparently", "ready", "easy", "input", ["input"], order=2,
         body="""\
Rotated logs are gzipped. Detect the magic bytes (`1f 8b`) rather than the extension and
wrap the reader in `flate2::read::MultiGzDecoder`.

- [ ] detection by magic bytes
- [ ] multi-member files (logrotate's `copytruncate` makes them)
"""),
    task("reader-refactor", "Split the line reader from the JSON decoder", "in-progress", "medium",
         "input", ["refactor"], branch="refactor/reader", body="""\
`records` in ⟦c:src/input/reader.rs:pub fn records⟧ opens, splits and decodes in one
chain; follow mode and gzip both need to plug in between.

- [ ] `Source` trait: name plus `BufRead`
- [ ] decoder takes lines, keeps the line number for error messages
- [ ] benchmarks stay within 5% (see ⟦t:bench-large-files⟧)
"""),
    task("follow-mode", "--follow: tail files and query new lines", "proposed", "hard", "input",
         ["input"], blocked_by=["reader-refactor"], body="""\
Like `tail -F`: keep reading, reopen on rotation.

## Questions

1. inotify or polling? Polling every 250 ms is simpler and works over NFS.
2. What does `--since` mean with `--follow`? Probably only the initial read.
"""),
    task("aggregate-count", "count() and group by", "ready", "hard", "query", ["aggregates"],
         blocked_by=["parse-where", "eval-comparisons"], body="""\
```sh
quarry 'level = "error"' --count-by service logs/
```

```text
service   count
api         412
worker       37
```

- [ ] `--count-by FIELD[,FIELD]`
- [ ] sorted by count, descending
- [ ] works with `--format ndjson`
"""),
    task("percentiles", "p50, p95 and p99 aggregates", "proposed", "hard", "query", ["aggregates"],
         blocked_by=["aggregate-count"], body="""\
`--percentiles latency_ms` with a t-digest so memory stays flat on big files.
"""),
    task("shell-completions", "Shell completions for bash, zsh and fish", "done", "easy", "cli",
         ["ux"], body="""\
`quarry completions zsh > ~/.zfunc/_quarry`, generated by clap at build time.
"""),
    task("man-page", None, "proposed", None, "docs", ["docs"], body="""\
A man page generated from the clap definition with `clap_mangen`, installed by the
Homebrew formula.
"""),
    task("windows-paths", "Windows path handling in globs", "canceled", "medium", "input", ["windows"],
         reason="Windows builds are out of scope for 1.0 (see the release notes).", body="""\
Backslashes in globs, drive letters. See ⟦d:docs/releasing.md|releasing⟧: not for 1.0.
"""),
    task("color-output", "Colour keys and levels when stdout is a terminal", "done", "easy", "output",
         ["ux"], body="""\
- [ ] level colours: error red, warn yellow, info default
- [ ] `NO_COLOR` and `--color never` switch it off
"""),
    task("error-messages", "Point at the offending column in query syntax errors", "in-progress",
         "medium", "query", ["ux", "parser"], branch="feat/caret-errors", body="""\
```text
quarry: expected a value after '>' at column 18
  level = "error" and latency_ms >
                                 ^
```

`ParseError` already carries the column (⟦c:src/query/parser.rs:pub column: usize⟧).

- [ ] print the query and a caret
- [ ] suggest `=` when the user wrote `==`
"""),
    task("bench-large-files", "Benchmark a 2 GB log file and profile allocations", "ready", "medium",
         "perf", ["performance"], body="""\
Baseline before ⟦t:reader-refactor|the reader refactor⟧ lands.

- [ ] generate 2 GB of realistic lines (mixed services, 5% errors)
- [ ] `hyperfine` for three queries
- [ ] heaptrack: expect one allocation per line from `from_utf8_lossy`
"""),
    task("release-0-9", "Cut the 0.9 release", "proposed", "easy", "release", ["release"],
         blocked_by=["time-ranges", "output-ndjson", "#gap"], body="""\
Follow ⟦d:docs/releasing.md|the release steps⟧.

- [ ] time ranges in
- [ ] ndjson output in
- [ ] task ⟦g:⟧ (the old config migration) was deleted; drop it from the list
- [ ] changelog
"""),
    task("crash-invalid-utf8", "Panic on invalid UTF-8 in log lines", "done", "medium", "input", ["bug"],
         body="""\
A log line with a Latin-1 `é` made `from_utf8` fail and the `unwrap` panicked.
Fixed by decoding lossily in ⟦c:src/input/reader.rs:from_utf8_lossy⟧.
"""),
    task("config-file", "Read defaults from the config file", "proposed", "medium", "cli", ["config"],
         body="""\
`~/.config/quarry/config.toml`:

```toml
format = "table"
time_field = "@timestamp"
color = "auto"
```
"""),
    task("regex-match", "=~ operator for regex matches", "ready", "medium", "query", ["parser"],
         body="""\
`path =~ "^/api/v[12]/"`. Use the `regex` crate, compile once per query.
"""),
    task("deprecated-json-flag", "Remove the deprecated --json flag", "canceled", "easy", "cli", ["cleanup"],
         reason="Keeping it until 1.0; too many scripts still use it.", body="""\
`--json` is `--format ndjson` in disguise.
"""),
    task("ci-musl", "Static musl builds in the release workflow", "done", "medium", "release", ["ci"],
         body="""\
- [ ] `x86_64-unknown-linux-musl` and `aarch64-unknown-linux-musl` targets
- [ ] strip and compress the binaries
- [ ] check the binary runs in an Alpine container
"""),
]

QUARRY_ARCHIVE = [
    task("clap-v4", "Migrate argument parsing to clap 4", "done", "easy", "cli", ["deps"], body="""\
Derive API, as in ⟦d:Cargo.toml|Cargo.toml⟧.
"""),
    task("prototype-jq-syntax", "Prototype a jq-like query syntax", "canceled", "hard", "query",
         ["parser"], reason="Users preferred SQL-like where clauses in the survey.", body="""\
Three people out of thirty asked for jq syntax.
"""),
]

QUARRY = {
    "name": "quarry",
    "files": QUARRY_FILES,
    "index": {},
    "gaps": [5],
    "tasks": QUARRY_TASKS,
    "archive": QUARRY_ARCHIVE,
}


# =======================================================================================
# pocket-ledger: an expense tracking app for Android and iOS (Flutter)
# =======================================================================================

LEDGER_FILES = {
    "README.md": """\
# Pocket Ledger

A local-first expense tracker for Android and iOS, written in Flutter. Expenses live in
an SQLite database on the phone and sync between a person's devices when they want.

```sh
flutter pub get
flutter run -d emulator-5554
flutter test
```

- [Sync protocol](docs/sync-protocol.md)
- [Release checklist](docs/release-checklist.md)
""",
    "docs/sync-protocol.md": """\
# Sync protocol

Each device keeps a queue of changes (`sync_queue` table). A change is one field of one
record: `(record_id, field, value, hlc)`, where `hlc` is a hybrid logical clock.

1. Push: the device sends its queued changes in batches of 200.
2. Pull: it asks for changes since its last pull cursor.
3. Merge: per field, the higher `hlc` wins (*last writer wins per field*).

Deletes are tombstones that win over any edit with a lower clock.

| Message | Direction | Body |
|---|---|---|
| `push` | device to server | list of changes |
| `pull` | device to server | cursor |
| `changes` | server to device | list of changes, next cursor |
""",
    "docs/release-checklist.md": """\
# Release checklist

- [ ] bump `version:` in `pubspec.yaml` (name+build)
- [ ] `flutter test` and the integration tests on a real Android and iOS device
- [ ] screenshots still match the app
- [ ] staged rollout: 10%, then 50% after two days without new crashes, then 100%
""",
    "pubspec.yaml": """\
name: pocket_ledger
description: Local-first expense tracker.
version: 1.2.4+38

environment:
  sdk: ">=3.3.0 <4.0.0"

dependencies:
  flutter:
    sdk: flutter
  sqflite: ^2.3.3
  path_provider: ^2.1.3
  intl: ^0.19.0
  camera: ^0.11.0
  local_auth: ^2.2.0
  workmanager: ^0.5.2

dev_dependencies:
  flutter_test:
    sdk: flutter
  flutter_lints: ^4.0.0
""",
    "lib/main.dart": """\
import 'package:flutter/material.dart';

import 'data/ledger_db.dart';
import 'ui/expense_form.dart';

Future<void> main() async {
  WidgetsFlutterBinding.ensureInitialized();
  final db = await LedgerDb.open();
  runApp(PocketLedgerApp(db: db));
}

class PocketLedgerApp extends StatelessWidget {
  const PocketLedgerApp({super.key, required this.db});

  final LedgerDb db;

  @override
  Widget build(BuildContext context) {
    return MaterialApp(
      title: 'Pocket Ledger',
      theme: ThemeData(colorSchemeSeed: Colors.teal, useMaterial3: true),
      darkTheme: ThemeData(colorSchemeSeed: Colors.teal, brightness: Brightness.dark),
      themeMode: ThemeMode.system,
      home: ExpenseForm(db: db),
    );
  }
}
""",
    "lib/data/ledger_db.dart": """\
import 'package:path/path.dart' as p;
import 'package:path_provider/path_provider.dart';
import 'package:sqflite/sqflite.dart';

const schemaVersion = 3;

class LedgerDb {
  LedgerDb._(this.db);

  final Database db;

  static Future<LedgerDb> open() async {
    final dir = await getApplicationDocumentsDirectory();
    final db = await openDatabase(p.join(dir.path, 'ledger.db'),
        version: schemaVersion, onCreate: _create, onUpgrade: _upgrade);
    return LedgerDb._(db);
  }

  static Future<void> _create(Database db, int version) async {
    await db.execute('CREATE TABLE categories (id TEXT PRIMARY KEY, name TEXT NOT NULL)');
    await db.execute('CREATE TABLE expenses (id TEXT PRIMARY KEY, amount_cents INTEGER NOT NULL, '
        'currency TEXT NOT NULL, category_id TEXT REFERENCES categories(id), '
        'note TEXT, spent_on TEXT NOT NULL)');
    await db.execute('CREATE TABLE sync_queue (seq INTEGER PRIMARY KEY AUTOINCREMENT, '
        'record_id TEXT NOT NULL, field TEXT NOT NULL, value TEXT, hlc TEXT NOT NULL)');
  }

  static Future<void> _upgrade(Database db, int from, int to) async {
    if (from < 3) {
      await db.execute('CREATE TABLE categories (id TEXT PRIMARY KEY, name TEXT NOT NULL)');
      await db.execute('ALTER TABLE expenses ADD COLUMN category_id TEXT');
    }
  }
}
""",
    "lib/sync/sync_queue.dart": """\
import 'package:sqflite/sqflite.dart';

import 'hlc.dart';

/// Local changes waiting to be pushed, oldest first.
class SyncQueue {
  SyncQueue(this.db, this.clock);

  final Database db;
  final HybridClock clock;

  Future<void> record(String recordId, String field, Object? value) async {
    await db.insert('sync_queue', {
      'record_id': recordId,
      'field': field,
      'value': value?.toString(),
      'hlc': clock.tick().toString(),
    });
  }

  Future<List<Map<String, Object?>>> nextBatch({int size = 200}) {
    return db.query('sync_queue', orderBy: 'seq', limit: size);
  }

  Future<void> acknowledge(int lastSeq) {
    return db.delete('sync_queue', where: 'seq <= ?', whereArgs: [lastSeq]);
  }
}
""",
    "lib/sync/merge.dart": """\
import 'hlc.dart';

/// Decides which of two changes to the same field survives.
bool incomingWins(Hlc local, Hlc incoming, {required bool localIsTombstone}) {
  if (localIsTombstone) {
    return false;
  }
  // Ties break on the node id so that every device picks the same winner.
  return incoming.compareTo(local) > 0;
}
""",
    "lib/ui/expense_form.dart": """\
import 'package:flutter/material.dart';
import 'package:flutter/services.dart';

import '../data/ledger_db.dart';

class ExpenseForm extends StatefulWidget {
  const ExpenseForm({super.key, required this.db});

  final LedgerDb db;

  @override
  State<ExpenseForm> createState() => _ExpenseFormState();
}

class _ExpenseFormState extends State<ExpenseForm> {
  final _amount = TextEditingController();
  DateTime _spentOn = DateTime.now();

  @override
  Widget build(BuildContext context) {
    return Scaffold(
      appBar: AppBar(title: const Text('New expense')),
      body: ListView(padding: const EdgeInsets.all(16), children: [
        TextField(
          controller: _amount,
          keyboardType: const TextInputType.numberWithOptions(decimal: true),
          inputFormatters: [FilteringTextInputFormatter.allow(RegExp(r'[0-9.]'))],
          decoration: const InputDecoration(labelText: 'Amount'),
        ),
        ListTile(
          title: const Text('Date'),
          subtitle: Text(MaterialLocalizations.of(context).formatMediumDate(_spentOn)),
          onTap: _pickDate,
        ),
      ]),
    );
  }

  Future<void> _pickDate() async {
    final picked = await showDatePicker(
        context: context, firstDate: DateTime(2020), lastDate: DateTime.now());
    if (picked != null) setState(() => _spentOn = picked);
  }
}
""",
    "android/app/build.gradle": """\
android {
    namespace "app.pocketledger"
    compileSdk 34

    defaultConfig {
        applicationId "app.pocketledger"
        minSdk 24
        targetSdk 34
    }

    buildTypes {
        release {
            minifyEnabled true
            shrinkResources true
        }
    }
}
""",
}

LEDGER_SYNC = goal("01-offline-sync", "offline-sync-goal", "Offline-first sync between devices",
                   "in-progress", hardness="hard", area="sync", tags=["epic"], body="""\
A person with a phone and a tablet sees the same ledger on both, edits on either
while offline, and never loses an edit when both change the same expense.

## Milestones

1. Changes are queued locally (done).
2. Conflicts resolve the same way on every device.
3. The app shows what is waiting to sync.
4. Sync runs in the background.

The wire format is in ⟦d:docs/sync-protocol.md|the sync protocol⟧.
""", members=[
    task("sync-queue", "Persistent queue of local changes", "done", "hard", "sync", ["db"], body="""\
Every write to an expense also writes one row per changed field to `sync_queue`
(⟦c:lib/sync/sync_queue.dart:class SyncQueue⟧).

- [ ] table in schema v3
- [ ] hybrid logical clock per device
- [ ] batches of 200, acknowledged by sequence number
- [ ] survives an app kill between push and acknowledge (re-push is harmless)
"""),
    task("conflict-rules", "Conflict resolution: last writer wins per field", "in-progress", "hard",
         "sync", ["sync"], blocked_by=["sync-queue"], running="claude-code", branch="feat/conflict-rules",
         body="""\
Implement the merge of ⟦d:docs/sync-protocol.md|the protocol⟧ in
⟦c:lib/sync/merge.dart:bool incomingWins⟧.

## Cases

| Local | Incoming | Result |
|---|---|---|
| edit, hlc 5 | edit, hlc 7 | incoming |
| edit, hlc 7 | edit, hlc 5 | local |
| tombstone, hlc 3 | edit, hlc 9 | local (deleted stays deleted) |
| edit, hlc 5@A | edit, hlc 5@B | higher node id |

- [ ] merge function with the table as a test
- [ ] tombstones
- [ ] property test: any order of the same changes gives the same ledger
- [ ] wire it into pull
"""),
    task("sync-status-ui", "Sync status indicator in the app bar", "ready", "easy", "ui", ["sync", "ux"],
         blocked_by=["conflict-rules"], body="""\
A small cloud icon: *synced*, *3 changes waiting*, *offline*, *sync failed* (tap for
details).

- [ ] stream of queue length from `SyncQueue`
- [ ] icon states
- [ ] semantics label for screen readers (see ⟦t:a11y-labels⟧)
"""),
    task("background-sync", "Background sync on Android and iOS", "proposed", "hard", "sync",
         ["sync", "battery"], body="""\
WorkManager on Android, `BGAppRefreshTask` on iOS. At most every 30 minutes, only on
unmetered networks by default.
"""),
])

LEDGER_TASKS = [
    LEDGER_SYNC,
    task("receipt-camera", "Scan receipts with the camera and attach them to expenses", "in-progress",
         "hard", "ui", ["camera"], branch="feat/receipt-camera", body="""\
## Steps

- [ ] camera preview screen with a capture button
- [ ] crop to the receipt's edges
- [ ] store the JPEG in app documents, path on the expense
- [ ] show the thumbnail on the expense form
- [ ] delete the file when the expense is deleted

Permission texts go into `Info.plist` and the Android manifest. Android's minimum is
24 (⟦c:android/app/build.gradle:minSdk⟧), so CameraX is fine.
"""),
    task("currency-rates", "Daily currency rates with an offline fallback", "done", "medium", "data",
         ["currency"], body="""\
- [ ] fetch the ECB reference rates once a day
- [ ] keep the last rates in the database
- [ ] expenses store the rate used, so old totals never change
"""),
    task("split-expense", "Split an expense between people", "ready", "medium", "ui", ["feature"], order=1,
         body="""\
> "We share the rent and groceries. I want to see who owes what at the end of the month."
> — feedback from the beta

- [ ] people list per ledger
- [ ] split equally or by amounts
- [ ] balance screen
"""),
    task("recurring-expenses", "Recurring expenses: rent, subscriptions", "ready", "medium", "data",
         ["feature"], order=2, body="""\
A rule (`monthly on day 1`, `every 2 weeks`) creates the expense when the day comes;
missed days are filled in when the app opens.
"""),
    task("export-csv", "Export the ledger as CSV", "done", "easy", "data", ["export"], body="""\
Share sheet with `ledger-2024.csv`: date, amount, currency, category, note.
"""),
    task("dark-mode", "Dark theme that follows the system", "done", "easy", "ui", ["theme"], body="""\
`themeMode: ThemeMode.system` in ⟦c:lib/main.dart:themeMode⟧, plus a manual override
in settings.
"""),
    task("a11y-labels", "Screen reader labels on the expense form", "ready", "easy", "ui", ["a11y"],
         body="""\
TalkBack reads the amount field as *edit box, Amount* but the date row as nothing.

- [ ] `Semantics` on the date row
- [ ] announce validation errors
- [ ] test with TalkBack and VoiceOver
"""),
    task("budget-alerts", "Notify when a category budget reaches 80%", "proposed", "medium",
         "notifications", ["feature"], body="""\
Local notifications only; no server. Once per category per month.
"""),
    task("ios-widget", "Home screen widget for iOS", "proposed", "hard", "ios", ["widget"], body="""\
Shows this month's total and the top three categories. Needs an app group to share the
database with the widget extension.
"""),
    task("crash-date-picker", "Crash when opening the date picker on Android 14", "done", "medium",
         "android", ["bug"], body="""\
```text
E/AndroidRuntime: java.lang.IllegalArgumentException: lastDate must be on or after firstDate
```

`showDatePicker` got `lastDate: DateTime.now()` and an `initialDate` from a receipt with
a time later today (⟦c:lib/ui/expense_form.dart:showDatePicker⟧).

- [ ] clamp the initial date to the day
- [ ] test with the device clock set to 23:59
"""),
    task("db-migration-v3", "Migrate ledger.db to schema v3 with a categories table", "done", "hard",
         "data", ["db"], body="""\
`_upgrade` in ⟦c:lib/data/ledger_db.dart:_upgrade(Database db⟧ creates `categories` and
moves the free-text categories over.

```sql
INSERT INTO categories (id, name)
SELECT lower(hex(randomblob(16))), category FROM expenses GROUP BY category;
```

- [ ] migration in a transaction
- [ ] test upgrading a v1 and a v2 database from the fixtures
"""),
    task("amount-keyboard-decimal-comma", None, "ready", "easy", "ui", ["bug", "i18n"], body="""\
German and French keyboards type `,` as the decimal separator, and the amount field
drops it: the formatter only allows `[0-9.]` (⟦c:lib/ui/expense_form.dart:FilteringTextInputFormatter⟧).

- [ ] accept the locale's decimal separator
- [ ] parse with `NumberFormat` from `intl`
"""),
    task("bank-import", "Import bank statements", "canceled", "hard", "data", ["import"],
         reason="Banks' export formats vary too much; revisit with an aggregator API.", body="""\
CAMT.053 from three banks gave three different files. Not worth it now.
"""),
    task("passcode-lock", "App lock with passcode and biometrics", "in-progress", "medium", "security",
         ["security"], body="""\
- [ ] `local_auth` for fingerprint and face
- [ ] four- to six-digit passcode as fallback
- [ ] lock after 1 minute in the background
- [ ] blur the app switcher snapshot
"""),
    task("store-screenshots", "Refresh the store screenshots", "proposed", None, "release", ["release"],
         body="""\
The screenshots still show the 1.0 form. Use the checklist in
⟦d:docs/release-checklist.md|the release checklist⟧.
"""),
    task("monthly-chart", "Monthly spending chart by category", "done", "medium", "ui", ["charts"],
         body="""\
Stacked bars for the last six months, tap a bar for the month's list.
"""),
    task("crash-reporting", "Crash reporting", "canceled", "medium", "platform", ["privacy"],
         reason="Privacy review: no third-party crash reporting in 1.x.", body="""\
Evaluated two hosted services; both send device identifiers.
"""),
    task("release-1-3", "Release 1.3 to both stores", "proposed", "easy", "release", ["release"],
         blocked_by=["sync-status-ui", "receipt-camera"], body="""\
Sync and receipts are the headline. Go through ⟦d:docs/release-checklist.md|the checklist⟧.
"""),
    task("flutter-upgrade", "Upgrade to Flutter 3.22", "done", "medium", "platform", ["deps"], body="""\
- [ ] `flutter upgrade`, fix the new lints
- [ ] camera plugin 0.11 (breaking: `CameraController.initialize` is now required first)
- [ ] bump SDK constraint in ⟦d:pubspec.yaml|pubspec.yaml⟧
"""),
    task("encrypted-backup", "Encrypted backup to the user's cloud drive", "proposed", "hard", "data",
         ["backup", "security"], body="""\
Back up `ledger.db` and receipts, encrypted with a key derived from a passphrase the
user keeps. Until ⟦t:offline-sync-goal|sync⟧ ships this is the only way to move phones.
"""),
]

LEDGER_ARCHIVE = [
    task("onboarding-screens", "First-run onboarding screens", "done", "easy", "ui", ["ux"], body="""\
Three screens: what the app does, pick a currency, add a first expense.
"""),
    task("firebase-auth", "Sign-in with accounts", "canceled", "medium", "platform", ["accounts"],
         reason="Accounts dropped: the app stays local-first.", body="""\
Replaced by device-to-device sync without accounts.
"""),
]

POCKET_LEDGER = {
    "name": "pocket-ledger",
    "files": LEDGER_FILES,
    "index": {},
    "tasks": LEDGER_TASKS,
    "archive": LEDGER_ARCHIVE,
}


# =======================================================================================
# tideline-etl: a pipeline that loads tide gauge readings into a warehouse (Python, SQL)
# =======================================================================================

TIDELINE_FILES = {
    "README.md": """\
# tideline-etl

Loads water-level readings from 48 coastal tide gauges into the Postgres warehouse,
every ten minutes, and builds the rollups that the dashboards and the research group
read.

```sh
make ingest           # one ingest run for every station
make transforms       # rebuilds the derived tables
make test
```

- [Data model](docs/data-model.md)
- [On-call notes](docs/oncall.md)
""",
    "docs/data-model.md": """\
# Data model

| Table | Grain | Written by |
|---|---|---|
| `raw.readings` | one reading as received | `pipelines/ingest_gauges.py` |
| `clean.readings` | one reading per station and minute | `transforms/dedupe.sql` |
| `mart.hourly` | station and hour: min, max, mean | `transforms/hourly_rollup.sql` |
| `ref.stations` | one station | the registry load |

Water levels are metres above chart datum. Times are UTC, always.

## Quality flags

`clean.readings.qc` is a bit set: 1 spike, 2 flat line, 4 out of range, 8 late.
""",
    "docs/oncall.md": """\
# On-call notes

## A station is silent

1. Check the relay status page for the station's region.
2. `make ingest STATION=<id>` by hand and read the log.
3. Readings more than six hours late are loaded by the next run with the `late` flag.

## The ingest run takes more than ten minutes

Runs must not overlap; cron uses `flock`. Look for one slow station first:

```sh
grep 'station done' /var/log/tideline/ingest.log | sort -k5 -n | tail
```
""",
    "Makefile": """\
STATION ?= all

ingest:
\tflock -n /tmp/tideline-ingest.lock python -m pipelines.ingest_gauges --station $(STATION)

transforms:
\tpsql "$$WAREHOUSE_URL" -f pipelines/transforms/dedupe.sql
\tpsql "$$WAREHOUSE_URL" -f pipelines/transforms/hourly_rollup.sql

test:
\tpytest -q tests
""",
    "pipelines/ingest_gauges.py": """\
\"\"\"Downloads the latest readings of every station and appends them to raw.readings.\"\"\"
import argparse
import logging
import time

import httpx
import yaml

from pipelines.lib.quality import flag_reading

log = logging.getLogger("tideline.ingest")
BACKOFF_SECONDS = (2, 8, 30)


def fetch(client: httpx.Client, station: dict) -> list[dict]:
    for delay in BACKOFF_SECONDS + (None,):
        try:
            response = client.get(station["feed_url"], timeout=20)
            response.raise_for_status()
            return response.json()["readings"]
        except httpx.HTTPError as error:
            if delay is None:
                raise
            log.warning("station %s: %s; retrying in %ss", station["id"], error, delay)
            time.sleep(delay)
    return []


def to_metres(value: float, unit: str) -> float:
    return value * 0.3048 if unit == "ft" else value


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--station", default="all")
    args = parser.parse_args()
    with open("pipelines/config/stations.yaml") as f:
        stations = yaml.safe_load(f)["stations"]
    with httpx.Client() as client:
        for station in stations:
            if args.station not in ("all", station["id"]):
                continue
            started = time.monotonic()
            rows = [flag_reading(r, station) for r in fetch(client, station)]
            log.info("station done %s rows=%d secs=%.1f", station["id"], len(rows),
                     time.monotonic() - started)


if __name__ == "__main__":
    main()
""",
    "pipelines/lib/quality.py": """\
\"\"\"Quality control flags for single readings.\"\"\"
SPIKE, FLAT, RANGE, LATE = 1, 2, 4, 8
MAX_STEP_METRES = 0.5


def flag_reading(reading: dict, station: dict, previous: dict | None = None) -> dict:
    flags = 0
    level = reading["level"]
    if not station["min_level"] <= level <= station["max_level"]:
        flags |= RANGE
    if previous is not None and abs(level - previous["level"]) > MAX_STEP_METRES:
        flags |= SPIKE
    return {**reading, "qc": flags}
""",
    "pipelines/config/stations.yaml": """\
stations:
  - id: "NL-HOEK"
    name: "Hoek van Holland"
    feed_url: "https://relay.example.org/feeds/nl-hoek.json"
    unit: "m"
    min_level: -3.0
    max_level: 4.5
  - id: "US-ME-BAR"
    name: "Bar Harbor"
    feed_url: "https://relay.example.org/feeds/us-me-bar.json"
    unit: "ft"
    min_level: -5.0
    max_level: 16.0
  - id: "ST17"
    name: "Station 17 (pier)"
    feed_url: "https://relay.example.org/feeds/st17.json"
    unit: "m"
    utc_offset: "+01:00"
    min_level: -2.0
    max_level: 3.0
""",
    "pipelines/transforms/dedupe.sql": """\
-- One reading per station and minute; the relay sometimes delivers a batch twice.
INSERT INTO clean.readings (station_id, observed_at, level, qc)
SELECT DISTINCT ON (station_id, date_trunc('minute', observed_at))
       station_id, date_trunc('minute', observed_at), level, qc
FROM raw.readings
WHERE loaded_at > now() - interval '1 day'
ORDER BY station_id, date_trunc('minute', observed_at), loaded_at DESC
ON CONFLICT (station_id, observed_at) DO NOTHING;
""",
    "pipelines/transforms/hourly_rollup.sql": """\
-- Hourly min, max and mean per station, from readings that passed quality control.
INSERT INTO mart.hourly (station_id, hour, level_min, level_max, level_mean, n)
SELECT station_id,
       date_trunc('hour', observed_at) AS hour,
       min(level), max(level), avg(level), count(*)
FROM clean.readings
WHERE qc & 7 = 0
  AND observed_at >= date_trunc('hour', now()) - interval '2 hours'
GROUP BY station_id, date_trunc('hour', observed_at)
ON CONFLICT (station_id, hour) DO UPDATE
SET level_min = excluded.level_min, level_max = excluded.level_max,
    level_mean = excluded.level_mean, n = excluded.n;
""",
}

TIDELINE_TASKS = [
    task("ingest-retry", "Retry station downloads with backoff", "done", "medium", "ingest",
         ["reliability"], body="""\
One flaky relay made the whole run fail. `fetch` (⟦c:pipelines/ingest_gauges.py:def fetch⟧)
now retries after 2, 8 and 30 seconds and then gives up on that station only.

- [ ] backoff
- [ ] one station's failure does not stop the others
- [ ] log line per retry
"""),
    task("dedupe-readings", "Deduplicate readings that arrive twice from the relay", "done", "medium",
         "transforms", ["data-quality"], body="""\
About 0.4% of readings arrive twice with identical values. ⟦d:pipelines/transforms/dedupe.sql|dedupe.sql⟧
keeps the latest load per station and minute.

```sql
SELECT station_id, observed_at, count(*)
FROM raw.readings GROUP BY 1, 2 HAVING count(*) > 1 LIMIT 20;
```
"""),
    task("hourly-rollup", "Hourly rollup table with min, max and mean", "in-progress", "medium",
         "transforms", ["marts"], blocked_by=["dedupe-readings"], running="gemini-cli",
         branch="feat/hourly-rollup", body="""\
`mart.hourly` from clean readings that passed QC (⟦c:pipelines/transforms/hourly_rollup.sql:WHERE qc & 7 = 0⟧).

## Steps

- [ ] table with primary key `(station_id, hour)`
- [ ] upsert the last two hours on every run
- [ ] backfill from the start of `clean.readings`
- [ ] row count check against ⟦d:docs/data-model.md|the data model⟧

| Check | Expected |
|---|---|
| rows per station per day | 24 |
| `n` per full hour | 60, at least 50 |
| `level_min <= level_mean <= level_max` | always |
"""),
    task("daily-rollup", "Daily rollup from the hourly table", "ready", "easy", "transforms", ["marts"],
         blocked_by=["hourly-rollup"], body="""\
Same columns as ⟦t:hourly-rollup|the hourly rollup⟧ per UTC day, plus `hours_covered`.
"""),
    task("quality-flags", "Flag spikes and flat lines", "in-progress", "hard", "quality",
         ["data-quality"], branch="feat/qc-flat-lines", body="""\
Spikes are flagged already (⟦c:pipelines/lib/quality.py:MAX_STEP_METRES⟧); flat lines are
not.

- [ ] spike: step over 0.5 m between minutes
- [ ] out of range per station
- [ ] flat line: the same value for 30 minutes or more
- [ ] flags documented in the data model

> A gauge stuck at one value looks perfectly healthy to every other check.
"""),
    task("backfill-2019", "Backfill 2019 readings from the CSV archive", "ready", "medium", "ingest",
         ["backfill"], order=5, body="""\
The research group needs 2019. The CSVs are in the archive bucket, one file per station
and month, local time with the offset in the header.
"""),
    task("utc-offset-station-17", None, "done", "easy", "ingest", ["bug", "time"], body="""\
Station 17 reports local time (`utc_offset: "+01:00"` in
⟦c:pipelines/config/stations.yaml:utc_offset⟧); its readings were an hour off. Now
converted at ingest.
"""),
    task("warehouse-docs", "Document the warehouse tables", "proposed", "easy", "docs", ["docs"], body="""\
Column comments in Postgres plus a generated page. Start from
⟦d:docs/data-model.md|the data model⟧.
"""),
    task("alert-silent-station", "Alert when a station is silent for two hours", "ready", "medium", "ops",
         ["alerting"], body="""\
```sql
SELECT s.id, max(r.observed_at) AS last_seen
FROM ref.stations s LEFT JOIN clean.readings r ON r.station_id = s.id
GROUP BY s.id
HAVING max(r.observed_at) < now() - interval '2 hours';
```

Link the on-call page (⟦d:docs/oncall.md|on-call notes⟧) in the alert.
"""),
    task("parquet-export", "Nightly Parquet export for the research group", "proposed", "medium",
         "export", ["export"], blocked_by=["daily-rollup"], body="""\
One Parquet file per day in the shared bucket, from `mart.daily`.
"""),
    task("airflow-upgrade", "Move the DAGs to Airflow 2.9", "canceled", "medium", "ops", ["orchestration"],
         reason="Replacing Airflow with cron and make; see the on-call notes.", body="""\
Three DAGs for a pipeline that is one command. Went with ⟦t:cron-migration⟧ instead.
"""),
    task("cron-migration", "Run the pipeline from cron and make", "done", "medium", "ops",
         ["orchestration"], body="""\
```cron
*/10 * * * *  cd /srv/tideline && make ingest transforms >> /var/log/tideline/cron.log 2>&1
```

- [ ] `flock -n` in the Makefile so runs never overlap
- [ ] logrotate for the cron log
- [ ] turn off the Airflow scheduler
"""),
    task("station-registry", "Load station metadata from the registry API", "done", "easy", "ingest",
         ["reference-data"], body="""\
Nightly load into `ref.stations`; the YAML file stays as the list of stations we ingest.
"""),
    task("late-arrivals", "Handle readings that arrive days late", "proposed", "hard", "transforms",
         ["data-quality"], blocked_by=["hourly-rollup"], body="""\
The rollup only looks back two hours. Readings from a relay that was down for a day
never make it into `mart.hourly`.

Options:

1. Rebuild every hour that got a new reading (needs `loaded_at` on clean readings).
2. Nightly rebuild of the last seven days.
"""),
    task("cost-report", "Warehouse cost report per table", "proposed", None, "ops", ["cost"], body="""\
Size and growth per table, monthly, from `pg_total_relation_size`.
"""),
    task("pii-scan", "Check that no observer names land in the public export", "ready", "easy", "export",
         ["privacy"], body="""\
Manual readings carry the observer's name in `raw.readings.note`. The export must drop
the column, and a test must fail if it ever appears.
"""),
    task("feet-to-metres", "Convert feet to metres for the three US stations", "done", "easy",
         "transforms", ["units"], body="""\
`to_metres` in ⟦c:pipelines/ingest_gauges.py:def to_metres⟧; the unit is per station in
⟦d:pipelines/config/stations.yaml|stations.yaml⟧.
"""),
    task("ingest-lag-dashboard", "Dashboard for ingest lag", "in-progress", "easy", "ops",
         ["observability"], body="""\
- [ ] lag per station: now minus the newest `observed_at`
- [ ] run duration from the `station done` log lines
- [ ] panel for rows per run
"""),
    task("sql-lint", "Lint SQL in CI", "done", "easy", "ci", ["ci"], body="""\
sqlfluff with the Postgres dialect over `pipelines/transforms/`.
"""),
    task("dbt-evaluation", "Evaluate dbt for the transforms", "canceled", "medium", "transforms",
         ["tooling"], reason="Too much for two SQL files; revisit when the transforms pass a dozen.",
         body="""\
Nice lineage graphs, but a second toolchain for two files.
"""),
    task("partition-readings", "Partition readings by month", "ready", "hard", "warehouse",
         ["performance"], blocked_by=["provision-warehouse"], body="""\
`clean.readings` has 310 million rows; the rollup's range scans take 40 s. Monthly
range partitions, created a month ahead by the ingest run.

The warehouse set-up in ⟦t:provision-warehouse⟧ left room for it.
"""),
]

TIDELINE_ARCHIVE = [
    task("provision-warehouse", "Provision the Postgres warehouse", "done", "medium", "warehouse",
         ["infrastructure"], body="""\
Postgres 16, schemas `raw`, `clean`, `mart`, `ref`.
"""),
    task("pilot-ingest", "First ingest of the twelve pilot stations", "done", "easy", "ingest", ["pilot"],
         body="""\
Ran for a week without gaps.
"""),
    task("kafka-spike", "Spike: stream readings through Kafka", "canceled", "hard", "ingest",
         ["streaming"], reason="Ten-minute batches are fine for every consumer we have.", body="""\
Nobody needs readings faster than every ten minutes.
"""),
]

TIDELINE = {
    "name": "tideline-etl",
    "files": TIDELINE_FILES,
    "index": None,
    "tasks": TIDELINE_TASKS,
    "archive": TIDELINE_ARCHIVE,
}


# =======================================================================================
# fieldguide-docs: the documentation site of a developer product (Astro, TypeScript)
# =======================================================================================

FIELDGUIDE_FILES = {
    "README.md": """\
# Fieldguide

The documentation site for the Fieldguide CLI and API, built with Astro. Guides are
Markdown files in `site/content/`.

```sh
npm ci
npm run dev          # http://localhost:4321
npm run build && npm run check-links
```

Writers: read [the style guide](docs/style-guide.md) and [contributing](docs/contributing.md).
""",
    "docs/style-guide.md": """\
# Style guide

- Second person, present tense: *you run*, not *the user will run*.
- One idea per sentence. Short paragraphs.
- Headings in sentence case.
- Commands in fenced blocks with a language: `sh`, `json`, `yaml`.
- Never write *simply* or *just*.

| Write | Not |
|---|---|
| select | click on |
| sign in | log in, login |
| the CLI | the command-line tool |
""",
    "docs/contributing.md": """\
# Contributing

1. Branch from main.
2. Write or change the page under `site/content/`.
3. `npm run build && npm run check-links` must pass.
4. Open a pull request; a writer and an engineer review it.

Screenshots go into `site/public/img/`, 1600 px wide, PNG.
""",
    "package.json": """\
{
  "name": "fieldguide-docs",
  "private": true,
  "type": "module",
  "scripts": {
    "dev": "astro dev",
    "build": "astro build && pagefind --site dist",
    "check-links": "tsx scripts/check-links.ts dist"
  },
  "dependencies": {
    "astro": "^4.10.0",
    "@astrojs/mdx": "^3.1.0",
    "pagefind": "^1.1.0"
  },
  "devDependencies": {
    "tsx": "^4.15.0",
    "typescript": "^5.4.0"
  }
}
""",
    "site/astro.config.mjs": """\
import { defineConfig } from "astro/config";
import mdx from "@astrojs/mdx";

export default defineConfig({
  site: "https://docs.example.dev",
  integrations: [mdx()],
  markdown: {
    shikiConfig: { themes: { light: "github-light", dark: "github-dark" } },
  },
  redirects: {
    "/docs/v1/install": "/guides/getting-started/",
  },
});
""",
    "site/src/components/SearchBox.tsx": """\
import { useEffect, useRef, useState } from "react";

type Result = { url: string; title: string; excerpt: string };

export default function SearchBox() {
  const [query, setQuery] = useState("");
  const [results, setResults] = useState<Result[]>([]);
  const [active, setActive] = useState(0);
  const pagefind = useRef<any>(null);

  useEffect(() => {
    import(/* @vite-ignore */ "/pagefind/pagefind.js").then((m) => (pagefind.current = m));
  }, []);

  async function search(text: string) {
    setQuery(text);
    const found = await pagefind.current?.search(text);
    const data = await Promise.all((found?.results ?? []).slice(0, 8).map((r: any) => r.data()));
    setResults(data.map((d) => ({ url: d.url, title: d.meta.title, excerpt: d.excerpt })));
    setActive(0);
  }

  function onKeyDown(event: React.KeyboardEvent) {
    if (event.key === "ArrowDown") setActive((a) => Math.min(a + 1, results.length - 1));
    if (event.key === "ArrowUp") setActive((a) => Math.max(a - 1, 0));
    if (event.key === "Enter" && results[active]) location.href = results[active].url;
  }

  return (
    <div className="search">
      <input value={query} onChange={(e) => search(e.target.value)} onKeyDown={onKeyDown}
             placeholder="Search the docs" aria-label="Search the docs" />
      <ul role="listbox">
        {results.map((r, i) => (
          <li key={r.url} role="option" aria-selected={i === active}>
            <a href={r.url}>{r.title}</a>
          </li>
        ))}
      </ul>
    </div>
  );
}
""",
    "site/content/guides/getting-started.md": """\
---
title: Getting started
---

# Getting started

Install the CLI:

```sh
npm install --global @fieldguide/cli
fieldguide login
```

Then create your first project:

```sh
fieldguide init my-project
```
""",
    "scripts/check-links.ts": """\
// Fails the build when a page links to another page of the site that does not exist.
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";

const root = process.argv[2] ?? "dist";
const broken: string[] = [];

function walk(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? walk(path) : path.endsWith(".html") ? [path] : [];
  });
}

for (const page of walk(root)) {
  const html = readFileSync(page, "utf8");
  for (const [, href] of html.matchAll(/href="(\\/[^"#?]*)/g)) {
    const target = join(root, href, href.endsWith("/") ? "index.html" : "");
    try {
      statSync(target);
    } catch {
      broken.push(`${page}: ${href}`);
    }
  }
}

if (broken.length > 0) {
  console.error(broken.join("\\n"));
  process.exit(1);
}
""",
}

FIELDGUIDE_TASKS = [
    task("search-index", "Client-side search index with Pagefind", "done", "medium", "search",
         ["search"], body="""\
`pagefind --site dist` after the build (see ⟦d:package.json|package.json⟧). The index for
310 pages is 1.2 MB, loaded in chunks.

- [ ] index at build time
- [ ] exclude the changelog pages
- [ ] weight titles over body text
"""),
    task("search-box", "Search box with keyboard navigation", "in-progress", "medium", "ui",
         ["search", "a11y"], blocked_by=["search-index"], running="opencode", branch="feat/search-box",
         body="""\
⟦d:site/src/components/SearchBox.tsx|SearchBox.tsx⟧ queries the index as you type.

## Steps

- [ ] results as you type, eight at most
- [ ] arrow keys and Enter (⟦c:site/src/components/SearchBox.tsx:function onKeyDown⟧)
- [ ] `/` focuses the box from anywhere
- [ ] combobox roles and `aria-activedescendant`
- [ ] debounce: 120 ms

> Test with a screen reader before merging; the listbox roles are easy to get wrong.
"""),
    task("broken-links", "Fail the build on broken internal links", "done", "easy", "ci", ["ci"], body="""\
⟦d:scripts/check-links.ts|check-links.ts⟧ walks the built HTML and fails on links to
pages that do not exist. Found 23 on the first run.
"""),
    task("versioned-docs", "Versioned docs for 2.x and 3.x", "proposed", "hard", "structure",
         ["versions"], body="""\
3.0 changes the config format; 2.x users need the old pages for a year.

## Options

| Option | Pro | Con |
|---|---|---|
| folder per version | simple | duplicate pages |
| branch per version | clean history | two builds to deploy |
| version switch in front matter | one tree | complex navigation |
"""),
    task("rewrite-getting-started", "Rewrite Getting started around the new CLI", "in-progress", "medium",
         "content", ["content"], branch="docs/getting-started-v3", body="""\
⟦d:site/content/guides/getting-started.md|The current page⟧ still shows `fieldguide login`,
which 3.0 replaces with `fieldguide auth`.

- [ ] new install commands for npm, Homebrew and the shell script
- [ ] `fieldguide auth` with a device code
- [ ] first project in under five minutes, timed with two people
- [ ] follow ⟦d:docs/style-guide.md|the style guide⟧
"""),
    task("api-reference", "Generate the API reference from the OpenAPI file", "ready", "hard", "content",
         ["api", "content"], order=1, body="""\
One page per tag, one section per operation, examples from the schema. Build-time only;
no runtime rendering.
"""),
    task("dark-theme-code-blocks", None, "ready", "easy", "ui", ["theme"], body="""\
Code blocks stay light in the dark theme. Shiki has both themes configured
(⟦c:site/astro.config.mjs:shikiConfig⟧) but the CSS variables for the dark one are never
switched.
"""),
    task("german-translation", "German translation of the guides", "proposed", "hard", "i18n", ["i18n"],
         body="""\
Start with the five most visited guides. Needs an i18n routing decision first.
"""),
    task("page-analytics", "Privacy-friendly page analytics", "canceled", "medium", "analytics",
         ["analytics"], reason="Legal asked us to ship without analytics for now.", body="""\
Cookie-free counting of page views.
"""),
    task("og-images", "Open Graph images per page", "done", "easy", "seo", ["seo"], body="""\
Generated at build time from the title and section, 1200 x 630.
"""),
    task("v1-redirects", "Redirects for the old /docs/v1 URLs", "ready", "easy", "structure", ["seo"],
         order=2, body="""\
Search engines still send people to `/docs/v1/...`. One redirect exists
(⟦c:site/astro.config.mjs:/docs/v1/install⟧); the other 140 come from the old sitemap.

- [ ] map old URLs to new pages
- [ ] 301s in the Astro config
- [ ] check with the link checker (⟦t:broken-links⟧)
"""),
    task("feedback-widget", "Was this page helpful? widget", "proposed", "medium", "ui", ["feedback"],
         body="""\
Thumbs up or down plus an optional comment, sent to the docs team's issue tracker.
"""),
    task("code-copy", "Copy button on code blocks", "done", "easy", "ui", ["ux"], body="""\
Copies the block without the `$` prompts.
"""),
    task("style-guide", "Write the docs style guide", "done", "easy", "content", ["writing"], body="""\
⟦d:docs/style-guide.md|Done⟧: voice, headings, word list.
"""),
    task("docsearch-move", "Move search to a hosted search service", "canceled", "medium", "search",
         ["search"], reason="Pagefind covers it without a third party.", body="""\
Superseded by ⟦t:search-index⟧.
"""),
    task("tutorial-video", "Embed the onboarding tutorial video", "proposed", None, "content",
         ["video"], body="""\
Lazy-loaded, with captions and a transcript below.
"""),
    task("mdx-upgrade", "Upgrade the MDX integration", "ready", "medium", "platform", ["deps"], body="""\
`@astrojs/mdx` 3 needs Astro 4.10; both are pinned in ⟦d:package.json|package.json⟧.
"""),
    task("sidebar-state", "Remember collapsed sidebar sections", "done", None, "ui", ["ux"], body="""\
Stored in `localStorage` per section.
"""),
]

FIELDGUIDE_ARCHIVE = [
    task("launch-site", "Launch the docs site", "done", "medium", "platform", ["launch"], body="""\
Live on the docs domain with the old wiki redirected.
"""),
    task("wiki-import", "Import pages from the old wiki", "done", "medium", "content", ["migration"],
         body="""\
214 pages converted, 60 dropped as outdated.
"""),
]

FIELDGUIDE = {
    "name": "fieldguide-docs",
    "files": FIELDGUIDE_FILES,
    "index": None,
    "tasks": FIELDGUIDE_TASKS,
    "archive": FIELDGUIDE_ARCHIVE,
}


# =======================================================================================
# emberforge: a small game engine (C++20, Vulkan)
# =======================================================================================

EMBER_FILES = {
    "README.md": """\
# Emberforge

A small game engine in C++20 with a Vulkan renderer, a job system and an audio mixer.

```sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build
./build/samples/sponza
```

Read [rendering.md](docs/rendering.md) before touching the renderer and
[coding-style.md](docs/coding-style.md) before anything else.
""",
    "docs/rendering.md": """\
# Rendering

A frame is a graph of passes (`engine/render/frame_graph.h`). Each pass declares what
it reads and writes; the graph orders the passes, places barriers and aliases
transient images.

1. Shadow cascades
2. Depth pre-pass
3. Opaque lighting (clustered)
4. Sky and transparent objects
5. Post-processing, then UI

Transient images live for one frame and share memory when their lifetimes do not
overlap.
""",
    "docs/coding-style.md": """\
# Coding style

- No exceptions, no RTTI. Errors are return values.
- No allocation in the frame loop outside the frame arena.
- `snake_case` for functions and variables, `Pascal_Case` for types.
- One header per module; internal helpers stay in the `.cpp`.
""",
    "CMakeLists.txt": """\
cmake_minimum_required(VERSION 3.24)
project(emberforge CXX)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)

find_package(Vulkan REQUIRED)
find_package(SDL2 REQUIRED)

add_library(ember STATIC
  engine/core/job_system.cpp
  engine/render/frame_graph.cpp
  engine/audio/mixer.cpp
  engine/assets/texture_loader.cpp)
target_link_libraries(ember PUBLIC Vulkan::Vulkan SDL2::SDL2)
""",
    "engine/render/frame_graph.h": """\
// A frame as a graph of render passes with automatic barriers.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace ember {

struct Image_Handle { uint32_t index; };

struct Pass_Builder {
    Image_Handle create_image(std::string_view name, uint32_t width, uint32_t height);
    void read(Image_Handle image);
    void write(Image_Handle image);
};

class Frame_Graph {
public:
    using Record = std::function<void(struct Command_List&)>;
    void add_pass(std::string_view name, std::function<void(Pass_Builder&)> setup, Record record);
    void compile();
    void execute(struct Command_List& commands);
};

}  // namespace ember
""",
    "engine/render/frame_graph.cpp": """\
// Frame graph: orders passes, places barriers and aliases transient images.
#include "engine/render/frame_graph.h"

namespace ember {

void Frame_Graph::compile() {
    // 1. Drop passes whose outputs nobody reads.
    cull_unused_passes();
    // 2. Order by dependencies; ties keep the order of add_pass.
    topological_sort();
    // 3. A barrier wherever an image changes from write to read.
    place_barriers();
    // 4. Transient images whose lifetimes do not overlap share memory.
    alias_transients();
}

void Frame_Graph::execute(Command_List& commands) {
    for (const Pass& pass : ordered_) {
        commands.barriers(pass.barriers_before);
        pass.record(commands);
    }
}

void Frame_Graph::recreate_swapchain_images(uint32_t width, uint32_t height) {
    // The swapchain can report 0 x 0 while the window is minimised.
    if (width == 0 || height == 0) return;
    destroy_transients();
    extent_ = {width, height};
}

}  // namespace ember
""",
    "engine/core/job_system.cpp": """\
// Work-stealing job system: one deque per worker, steal from a random victim.
#include "engine/core/job_system.h"

namespace ember {

void Job_System::worker_loop(uint32_t index) {
    Worker& self = workers_[index];
    while (running_.load(std::memory_order_acquire)) {
        Job* job = self.queue.pop();
        if (job == nullptr) job = steal(index);
        if (job == nullptr) {
            idle_wait(self);
            continue;
        }
        job->run(job->data);
        finish(job);
    }
}

void Job_System::finish(Job* job) {
    // Counter reaching zero releases the waiters of the parent.
    if (job->parent != nullptr && job->parent->pending.fetch_sub(1) == 1) {
        wake_waiters(job->parent);
    }
}

}  // namespace ember
""",
    "engine/audio/mixer.cpp": """\
// Audio mixer: voices into buses, buses into the master, effects per bus.
#include "engine/audio/mixer.h"

namespace ember {

void Mixer::render(float* out, uint32_t frames) {
    for (Bus& bus : buses_) bus.clear(frames);
    for (Voice& voice : voices_) {
        if (!voice.playing) continue;
        voice.mix_into(buses_[voice.bus], frames);
    }
    for (Bus& bus : buses_) {
        for (Effect* effect : bus.effects) effect->process(bus.samples, frames);
        bus.apply_gain(bus.muted ? 0.0f : bus.volume, frames);
    }
    mix_buses_into(out, frames);
}

void One_Pole_Lowpass::process(float* samples, uint32_t frames) {
    for (uint32_t i = 0; i < frames * 2; ++i) {
        state_[i & 1] += alpha_ * (samples[i] - state_[i & 1]);
        samples[i] = state_[i & 1];
    }
}

}  // namespace ember
""",
    "engine/assets/texture_loader.cpp": """\
// Loads KTX2 textures and transcodes Basis Universal payloads to the GPU's format.
#include "engine/assets/texture_loader.h"

namespace ember {

Texture_Result load_ktx2(std::span<const std::byte> file, const Gpu_Formats& gpu) {
    Ktx2_Header header;
    if (!parse_header(file, &header)) return Texture_Result::error("not a KTX2 file");
    const Format target = gpu.has_bc7 ? Format::BC7 : gpu.has_astc ? Format::ASTC_4x4 : Format::RGBA8;
    return transcode_levels(file, header, target);
}

}  // namespace ember
""",
}

EMBER_AUDIO = goal("01-audio-mixer", "audio-mixer-goal", "Audio mixer with buses and effects",
                   "in-progress", hardness="hard", area="audio", tags=["epic"], body="""\
Games mix music, effects and dialogue on separate buses, duck the music under
dialogue, and add per-bus effects.

- [ ] buses with volume and mute
- [ ] low-pass filter
- [ ] reverb
- [ ] streamed music

The mixer lives in ⟦d:engine/audio/mixer.cpp|mixer.cpp⟧.
""", members=[
    task("mixer-buses", "Mixer buses with volume and mute", "done", "medium", "audio", ["audio"], body="""\
`Mixer::render` (⟦c:engine/audio/mixer.cpp:void Mixer::render⟧) mixes voices into their
bus, runs the bus effects, then applies gain.

| Bus | Default volume |
|---|---|
| music | 0.7 |
| effects | 1.0 |
| dialogue | 1.0 |
"""),
    task("lowpass-filter", "One-pole low-pass filter effect", "done", "easy", "audio", ["audio", "dsp"],
         body="""\
For the *underwater* and *muffled behind a door* effects.

```cpp
state += alpha * (input - state);   // alpha = 1 - exp(-2 pi fc / fs)
```
"""),
    task("reverb", "Schroeder reverb effect", "in-progress", "hard", "audio", ["audio", "dsp"],
         blocked_by=["mixer-buses"], running="claude-code · session a41f09", branch="feat/reverb",
         body="""\
Four parallel comb filters into two all-pass filters, per channel.

## Steps

- [ ] comb filters with damping
- [ ] all-pass filters
- [ ] room size and wet/dry parameters
- [ ] no allocation in `process` (see ⟦d:docs/coding-style.md|the coding style⟧)
- [ ] CPU budget: under 2% of one core at 48 kHz stereo
"""),
    task("music-streaming", "Stream long music tracks from disk", "ready", "hard", "audio",
         ["audio", "io"], blocked_by=["mixer-buses"], body="""\
Decode Ogg Vorbis in 64 KB chunks on a job, double-buffered, so a five-minute track does
not sit in memory decoded (50 MB).
"""),
])

EMBER_TASKS = [
    EMBER_AUDIO,
    task("frame-graph", "Frame graph with automatic barriers", "done", "hard", "render", ["vulkan"],
         body="""\
Passes declare reads and writes; `compile` (⟦c:engine/render/frame_graph.cpp:void Frame_Graph::compile⟧)
culls, sorts, places barriers and aliases transients, as ⟦d:docs/rendering.md|rendering.md⟧
describes.

- [ ] pass culling
- [ ] topological order, stable
- [ ] barriers
- [ ] transient aliasing (saved 38% of image memory in Sponza)
"""),
    task("shadow-cascades", "Cascaded shadow maps", "in-progress", "hard", "render", ["vulkan", "shadows"],
         blocked_by=["frame-graph"], branch="feat/csm", body="""\
Four cascades, split with the practical scheme (lambda 0.75), stabilised by snapping to
texel increments.

- [ ] cascade splits and matrices
- [ ] one pass per cascade in the frame graph
- [ ] PCF, 3 x 3
- [ ] blend between cascades
- [ ] debug view with colours per cascade
"""),
    task("motion-vectors", "Motion vectors pass", "ready", "medium", "render", ["vulkan"],
         blocked_by=["frame-graph"], body="""\
Screen-space motion from the previous frame's matrices, written in the depth pre-pass.
Needed by ⟦t:temporal-aa⟧.
"""),
    task("temporal-aa", "Temporal anti-aliasing", "proposed", "hard", "render", ["vulkan"],
         blocked_by=["motion-vectors"], body="""\
Halton jitter, neighbourhood clamping, history rejection on disocclusion.
"""),
    task("job-system", "Work-stealing job system", "done", "hard", "core", ["threads"], body="""\
One Chase-Lev deque per worker; idle workers steal from a random victim
(⟦c:engine/core/job_system.cpp:void Job_System::worker_loop⟧).

- [ ] deque
- [ ] parent counters for `wait`
- [ ] workers sleep on a futex when idle
"""),
    task("job-system-tsan-race", None, "in-progress", "hard", "core", ["bug", "threads"],
         running="codex", branch="fix/job-system-race", stale=True, body="""\
ThreadSanitizer reports a race in `finish`:

```text
WARNING: ThreadSanitizer: data race (pid=41234)
  Write of size 8 at 0x7b0c00001a40 by thread T3:
    #0 ember::Job_System::wake_waiters(ember::Job*) job_system.cpp:27
  Previous read of size 8 at 0x7b0c00001a40 by thread T1:
    #0 ember::Job_System::worker_loop(unsigned int) job_system.cpp:14
```

The parent may be freed by its waiter between `fetch_sub` and `wake_waiters`
(⟦c:engine/core/job_system.cpp:fetch_sub(1) == 1⟧).

- [ ] reproduce under TSan with the stress sample
- [ ] keep the parent alive until the wake is done
- [ ] stress test in CI, 10k iterations
"""),
    task("texture-streaming", "Texture streaming with a mip budget", "proposed", "hard", "assets",
         ["memory"], blocked_by=["ktx2-loader"], body="""\
Load the smallest mips first, stream finer ones by screen coverage within a memory
budget (512 MB default).
"""),
    task("ktx2-loader", "Load KTX2 textures with Basis Universal", "done", "medium", "assets",
         ["textures"], body="""\
`load_ktx2` (⟦c:engine/assets/texture_loader.cpp:Texture_Result load_ktx2⟧) transcodes to
BC7, ASTC or RGBA8, whichever the GPU has.
"""),
    task("shader-hot-reload", "Hot-reload shaders on file change", "ready", "medium", "tools", ["tools"],
         order=1, body="""\
inotify on the shader folder, recompile with shaderc on change, swap the pipeline at the
start of the next frame. Errors show in the overlay instead of crashing.
"""),
    task("entity-inspector", "Entity inspector panel", "ready", "easy", "editor", ["editor"], order=2,
         body="""\
List entities, show components as editable fields. Read-only for components without
reflection data.
"""),
    task("physics-integration", "Integrate a physics engine", "proposed", "hard", "physics",
         ["physics"], body="""\
Rigid bodies, character controller, raycasts. Fixed step from ⟦t:fixed-timestep⟧.
"""),
    task("fixed-timestep", "Fixed timestep with interpolation", "done", "medium", "core", ["loop"],
         body="""\
Simulation at 60 Hz, rendering interpolates between the last two states.

```cpp
accumulator += frame_time;
while (accumulator >= dt) { simulate(dt); accumulator -= dt; }
render(accumulator / dt);
```
"""),
    task("gamepad-rumble", "Gamepad rumble", "canceled", "easy", "input", ["input"],
         reason="SDL already handles it; nothing to do on our side.", body="""\
`SDL_GameControllerRumble` covers every controller we test with.
"""),
    task("crash-on-resize", "Crash on window resize with the Vulkan swapchain", "done", "medium",
         "render", ["bug", "vulkan"], body="""\
Minimising the window gave a 0 x 0 swapchain and `vkCreateImage` failed. Now skipped in
⟦c:engine/render/frame_graph.cpp:if (width == 0 || height == 0) return;⟧.
"""),
    task("lua-scripting", "Lua scripting bindings", "canceled", "hard", "scripting", ["scripting"],
         reason="Going with hot-reloadable C++ modules instead.", body="""\
Evaluated sol2; the binding layer would be bigger than the gameplay code.
"""),
    task("ci-build-cache", "Compiler cache and unity builds in CI", "done", "easy", "build", ["ci"],
         body="""\
CI went from 14 to 5 minutes. Unity builds only in CI; see ⟦d:CMakeLists.txt|CMakeLists.txt⟧.
"""),
    task("asset-cooker", "Asset cooker command-line tool", "in-progress", "medium", "tools", ["tools"],
         body="""\
`ember-cook assets/ build/cooked/`: meshes to the engine format, textures to KTX2,
incremental by content hash.

- [ ] mesh import
- [ ] texture compression through ⟦t:ktx2-loader|the KTX2 path⟧
- [ ] content-hash cache
- [ ] parallel on the job system
"""),
    task("profiler-markers", "Profiler markers in the job system", "ready", "easy", "core",
         ["profiling"], blocked_by=["job-system"], body="""\
A zone per job with the job's name, and a plot of queue lengths per worker.
"""),
    task("wayland-backend", "Native Wayland window backend", "proposed", "medium", "platform",
         ["linux"], body="""\
SDL's Wayland support works but fractional scaling is blurry.
"""),
    task("render-writeup", "Write up the render architecture", "proposed", "easy", "docs", ["docs"],
         body="""\
Expand ⟦d:docs/rendering.md|rendering.md⟧ with diagrams of the frame graph and the
clustered lighting.
"""),
]

EMBER_PROTOTYPE = goal("00-prototype", "prototype-goal", "Prototype", "done", area="core",
                       tags=["epic"], body="""\
The first playable: a window, an entity system, a spinning cube.
""", members=[
    task("ecs-prototype", "Entity component system prototype", "done", "medium", "core", ["ecs"], body="""\
Sparse sets per component type.
"""),
    task("sdl-window", "Window and input through SDL", "done", "easy", "platform", ["input"], body="""\
SDL2 window, keyboard and gamepad input.
"""),
])

EMBER_ARCHIVE = [
    EMBER_PROTOTYPE,
    task("opengl-backend", "OpenGL 3.3 backend", "canceled", "hard", "render", ["opengl"],
         reason="Vulkan only from 0.3 on.", body="""\
Kept alive for a year; nobody ran it.
"""),
]

EMBERFORGE = {
    "name": "emberforge",
    "files": EMBER_FILES,
    "index": None,
    "tasks": EMBER_TASKS,
    "archive": EMBER_ARCHIVE,
}


PROJECTS = [SHOPFRONT, QUARRY, POCKET_LEDGER, TIDELINE, FIELDGUIDE, EMBERFORGE]
