// The web view's page: the login, the user's cars, and per car its charts, trouble
// codes and CSV download. Every text from the server goes in through textContent.
'use strict';

const state = { car: null, trips: [], charts: [], generation: 0 };

function element(tag, text, attributes) {
  const made = document.createElement(tag);
  if (text !== undefined && text !== null) made.textContent = String(text);
  for (const [name, value] of Object.entries(attributes || {})) made.setAttribute(name, value);
  return made;
}

function show(id, visible) { document.getElementById(id).hidden = !visible; }

function clear(node) { while (node.firstChild) node.removeChild(node.firstChild); }

async function getJson(path) {
  const reply = await fetch(path, { credentials: 'same-origin', cache: 'no-store' });
  if (reply.status === 401) throw new Error('login');
  if (!reply.ok) throw new Error('the server answered ' + reply.status);
  return reply.json();
}

function carPath(id, what) { return '/web/cars/' + encodeURIComponent(id) + '/' + what; }

function localTime(seconds) { return new Date(seconds * 1000).toLocaleString(); }

// "YYYY-MM-DDTHH:MM:SS" in local time, as a datetime-local field holds it.
function fieldTime(seconds) {
  const date = new Date(seconds * 1000);
  const pad = (n) => String(n).padStart(2, '0');
  return date.getFullYear() + '-' + pad(date.getMonth() + 1) + '-' + pad(date.getDate()) + 'T' +
         pad(date.getHours()) + ':' + pad(date.getMinutes()) + ':' + pad(date.getSeconds());
}

function secondsOfField(id) {
  const value = document.getElementById(id).value;
  return value ? new Date(value).getTime() / 1000 : null;
}

function units() { return document.getElementById('units').value; }

function chosenRange() {
  const index = document.getElementById('trip').value;
  return index === '' ? null : state.trips[Number(index)];
}

function showLogin() {
  show('login', true);
  show('cars-section', false);
  show('car', false);
  show('logout', false);
  const reason = new URLSearchParams(location.search).get('login');
  const message = document.getElementById('login-message');
  if (reason === 'failed') message.textContent = 'Wrong user name or password.';
  if (reason === 'held') message.textContent = 'Too many failed attempts: try again in a minute.';
  message.hidden = !reason;
}

async function showCars() {
  const cars = await getJson('/web/cars');
  const list = document.getElementById('cars');
  clear(list);
  for (const car of cars) {
    const item = element('li');
    const link = element('a', car.name || car.id, { href: '#car=' + encodeURIComponent(car.id), 'data-car': car.id });
    item.appendChild(link);
    const details = [car.year, car.make, car.model].filter((text) => text).join(' ');
    if (details) item.appendChild(document.createTextNode(' ' + details));
    list.appendChild(item);
  }
  show('no-cars', cars.length === 0);
  show('cars-section', true);
  return cars;
}

function destroyCharts() {
  for (const chart of state.charts) chart.destroy();
  state.charts = [];
  clear(document.getElementById('charts'));
}

// The charts of the ticked parameters over the chosen trip. A newer choice made while
// the series load draws instead of this one.
async function drawCharts() {
  const generation = ++state.generation;
  if (typeof Chart === 'undefined') {
    show('no-chart-library', true);
    return;
  }
  const range = chosenRange();
  const names = Array.from(document.querySelectorAll('#parameters input:checked')).map((box) => box.value);
  const loaded = await Promise.all(names.map((name) => {
    const query = new URLSearchParams({ name: name, units: units() });
    if (range) {
      query.set('from', range.start);
      query.set('to', range.end);
    }
    return getJson(carPath(state.car.id, 'series') + '?' + query.toString());
  }));
  if (generation !== state.generation) return;
  destroyCharts();
  for (const series of loaded) {
    const holder = element('div', null, { class: 'chart', 'data-parameter': series.name });
    const canvas = element('canvas');
    holder.appendChild(canvas);
    document.getElementById('charts').appendChild(holder);
    const label = series.unit ? series.name + ' (' + series.unit + ')' : series.name;
    state.charts.push(new Chart(canvas, {
      type: 'line',
      data: { datasets: [{ label: label, data: series.points.map((p) => ({ x: p[0], y: p[1] })),
                           borderColor: '#1f6fb2', pointRadius: 2, borderWidth: 1.5 }] },
      options: {
        animation: false,
        maintainAspectRatio: false,
        parsing: false,
        scales: { x: { type: 'linear', ticks: { callback: (value) => localTime(value) } } },
        plugins: { tooltip: { callbacks: { title: (items) => items.length ? localTime(items[0].parsed.x) : '' } } },
      },
    }));
  }
}

function updateExportLink() {
  const query = new URLSearchParams();
  const from = secondsOfField('export-from'), to = secondsOfField('export-to');
  if (from !== null) query.set('from', from);
  if (to !== null) query.set('to', to + 1);  // the whole last second
  document.getElementById('export-link').href = carPath(state.car.id, 'export.csv') + '?' + query.toString();
}

function setExportRange(start, end) {
  document.getElementById('export-from').value = start === null ? '' : fieldTime(Math.floor(start));
  document.getElementById('export-to').value = end === null ? '' : fieldTime(Math.floor(end));
  updateExportLink();
}

async function showParameters() {
  const parameters = await getJson(carPath(state.car.id, 'parameters') + '?units=' + units());
  const box = document.getElementById('parameters');
  const checked = new Set(Array.from(box.querySelectorAll('input:checked')).map((input) => input.value));
  for (const label of Array.from(box.querySelectorAll('label'))) box.removeChild(label);
  parameters.forEach((parameter, index) => {
    const label = element('label');
    const input = element('input', null, { type: 'checkbox', value: parameter.name });
    input.checked = checked.size ? checked.has(parameter.name) : index < 2;
    input.addEventListener('change', drawCharts);
    label.appendChild(input);
    label.appendChild(document.createTextNode(' ' + parameter.name + (parameter.unit ? ' (' + parameter.unit + ')' : '')));
    box.appendChild(label);
  });
  show('no-parameters', parameters.length === 0);
}

async function showTroubleCodes() {
  const codes = await getJson(carPath(state.car.id, 'trouble-codes'));
  const body = document.querySelector('#codes tbody');
  clear(body);
  for (const code of codes) {
    const row = element('tr');
    for (const text of [code.code, code.kind, localTime(code.first), localTime(code.last), code.times]) {
      row.appendChild(element('td', text));
    }
    body.appendChild(row);
  }
  show('codes', codes.length > 0);
  show('no-codes', codes.length === 0);
}

async function showCar(car) {
  state.car = car;
  document.getElementById('car-title').textContent = [car.name || car.id, car.year, car.make, car.model]
    .filter((text) => text).join(' ');
  state.trips = await getJson(carPath(car.id, 'trips'));
  const trip = document.getElementById('trip');
  while (trip.options.length > 1) trip.remove(1);
  state.trips.forEach((t, index) => {
    trip.appendChild(element('option', localTime(t.start) + ' – ' + localTime(t.end) + ' (' + t.replies + ' replies)',
                             { value: String(index) }));
  });
  trip.value = '';
  setExportRange(null, null);
  show('car', true);
  await showParameters();
  await Promise.all([drawCharts(), showTroubleCodes()]);
}

async function showPage() {
  try {
    const session = await getJson('/web/session');
    show('login', false);
    document.getElementById('user').textContent = session.user;
    show('logout', true);
    const cars = await showCars();
    const chosen = new URLSearchParams(location.hash.slice(1)).get('car');
    const car = cars.find((c) => c.id === chosen);
    if (car) await showCar(car);
    else show('car', false);
  } catch (error) {
    if (error.message === 'login') showLogin();
    else document.getElementById('car-title').textContent = error.message;
  }
  document.body.setAttribute('data-ready', 'true');
}

document.addEventListener('DOMContentLoaded', () => {
  document.getElementById('trip').addEventListener('change', () => {
    const range = chosenRange();
    setExportRange(range ? range.start : null, range ? range.end : null);
    drawCharts();
  });
  document.getElementById('units').addEventListener('change', async () => {
    await showParameters();
    await drawCharts();
  });
  for (const id of ['export-from', 'export-to']) document.getElementById(id).addEventListener('change', updateExportLink);
  window.addEventListener('hashchange', () => {
    document.body.removeAttribute('data-ready');
    showPage();
  });
  showPage();
});
